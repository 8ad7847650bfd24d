#pragma once
// What a render reads: the design settings as they are now and the source of
// picture files. A render writes neither.

#include "render/design_settings.h"
#include "render/picture_source.h"

namespace zev::render {

struct RenderContext {
  const DesignSettings& design;
  const PictureSource& pictures;
};

}  // namespace zev::render
