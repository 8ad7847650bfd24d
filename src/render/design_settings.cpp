#include "render/design_settings.h"

namespace zev::render {

std::string* colour_field(DesignSettings& design, std::string_view name) {
  for (const auto& setting : colour_settings) {
    if (setting.name == name) {
      return &(design.*setting.field);
    }
  }
  return nullptr;
}

}  // namespace zev::render
