#pragma once
// The designs that several benchmarks time, written onto a design in place so that a
// benchmark can start from the defaults or from the editor's own settings.

#include <string>

#include "render/design_settings.h"

namespace zev::bench {

// The 2048 x 2048 background picture and the 512 x 512 stripe picture.
void use_picture_design(render::DesignSettings& design);

// The 1024 x 1024 dirt and wear textures at intensities 60 and 40.
void use_weathering(render::DesignSettings& design);

// Every picture at once: `background` (the 3000 x 2000 JPEG, or a copy of it), the
// 512 x 512 stripe picture, the 1024 x 1024 shape picture with alpha and the 1024 x 1024
// dirt and wear textures.
void use_large_design(render::DesignSettings& design, const std::string& background);

}  // namespace zev::bench
