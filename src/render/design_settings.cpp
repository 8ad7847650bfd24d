/*
 * Linear, exact-match searches of the settings tables and menu entries.
 */
#include "render/design_settings.h"

#include <algorithm>

namespace zev::render {

bool ChoiceSetting::allows(std::string_view text) const {
  return std::find(entries.begin(), entries.end(), text) != entries.end();
}

std::string* colour_field(DesignSettings& design, std::string_view name) {
  for (const auto& setting : colour_settings) {
    if (setting.name == name) {
      // Points into `design`, so it is valid only while that object lives.
      return &(design.*setting.field);
    }
  }
  return nullptr;
}

}  // namespace zev::render
