#pragma once
// The pictures that design files can name while fuzzing, generated in memory: small ones
// of every kind (opaque, with alpha, indexed, 1 x 1), extreme shapes (a 120000 x 1 line
// and a 1 x 60000 column, far beyond any scale of a 256 x 256 image) and one that exists
// but cannot be decoded. They lie in kDesignFolder, the folder of the fuzzed design file,
// against which the loader resolves relative paths. Any other path does not exist.

#include "support/fake_pictures.h"

namespace zev::fuzz {

inline constexpr const char* kDesignFile = "/fuzz/design.json";
inline constexpr const char* kDesignFolder = "/fuzz/";

const test::FakePictures& known_pictures();

}  // namespace zev::fuzz
