#pragma once
// The 25 design settings of an insignia design, in the order in which they are
// created, with their defaults. Integer, true/false and text settings are bound
// values (written by their control); colour strings and image paths are plain
// fields (written by the pickers). An image path is empty when unset.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "render/bound_value.h"

namespace zev::render {

struct DesignSettings {
  BoundValue<int> stripe_height{260};
  BoundValue<int> stripe_width{40};
  std::string stripe_color{"#FF0000"};
  std::string stripe_border_color{"#000000"};
  BoundValue<int> stripe_border_size{3};
  std::string stripe_image_path;
  BoundValue<bool> use_stripe_image{false};
  BoundValue<std::string> shape_type{"No Shape"};
  BoundValue<int> shape_size{35};
  std::string shape_color{"#0000FF"};
  std::string shape_border_color{"#000000"};
  BoundValue<int> shape_border_size{2};
  std::string bg_color{"#FFFFFF"};
  BoundValue<bool> use_transparent_bg{false};
  std::string bg_image_path;
  BoundValue<bool> use_bg_image{false};
  BoundValue<int> dirt_intensity{0};
  std::string texture_image_path;
  BoundValue<bool> apply_dirt_effect{false};
  BoundValue<int> wear_intensity{0};
  std::string wear_texture_path;
  BoundValue<bool> apply_wear_effect_var{false};
  std::string shape_image_path;
  BoundValue<bool> retain_aspect_ratio{true};
  BoundValue<bool> enable_image{false};

  bool operator==(const DesignSettings&) const = default;
};

// The shape menu's entries, in menu order; the first is the default.
inline constexpr std::array<std::string_view, 9> shape_options{
    "No Shape",     "Circle",       "Square",       "4-Point Star", "5-Point Star",
    "6-Point Star", "7-Point Star", "8-Point Star", "Diamond"};

// Field tables: one description of every setting by kind, shared by the control
// panel (slider ranges, menu entries) and the design files (names and bounds).
struct IntSetting {
  std::string_view name;
  BoundValue<int> DesignSettings::*field;
  int min;
  int max;
};
struct BoolSetting {
  std::string_view name;
  BoundValue<bool> DesignSettings::*field;
};
// A text setting that holds one of a fixed list of entries.
struct ChoiceSetting {
  std::string_view name;
  BoundValue<std::string> DesignSettings::*field;
  std::span<const std::string_view> entries;

  bool allows(std::string_view text) const;
};
struct StringSetting {
  std::string_view name;
  std::string DesignSettings::*field;
};

inline constexpr std::array<IntSetting, 7> int_settings{{
    {"stripe_height", &DesignSettings::stripe_height, 0, 260},
    {"stripe_width", &DesignSettings::stripe_width, 0, 86},
    {"stripe_border_size", &DesignSettings::stripe_border_size, 0, 10},
    {"shape_size", &DesignSettings::shape_size, 10, 55},
    {"shape_border_size", &DesignSettings::shape_border_size, 0, 10},
    {"dirt_intensity", &DesignSettings::dirt_intensity, 0, 100},
    {"wear_intensity", &DesignSettings::wear_intensity, 0, 100},
}};

inline constexpr std::array<BoolSetting, 7> bool_settings{{
    {"use_stripe_image", &DesignSettings::use_stripe_image},
    {"use_transparent_bg", &DesignSettings::use_transparent_bg},
    {"use_bg_image", &DesignSettings::use_bg_image},
    {"apply_dirt_effect", &DesignSettings::apply_dirt_effect},
    {"apply_wear_effect_var", &DesignSettings::apply_wear_effect_var},
    {"retain_aspect_ratio", &DesignSettings::retain_aspect_ratio},
    {"enable_image", &DesignSettings::enable_image},
}};

inline constexpr std::array<StringSetting, 5> colour_settings{{
    {"stripe_color", &DesignSettings::stripe_color},
    {"stripe_border_color", &DesignSettings::stripe_border_color},
    {"shape_color", &DesignSettings::shape_color},
    {"shape_border_color", &DesignSettings::shape_border_color},
    {"bg_color", &DesignSettings::bg_color},
}};

inline constexpr std::array<StringSetting, 5> image_path_settings{{
    {"stripe_image_path", &DesignSettings::stripe_image_path},
    {"bg_image_path", &DesignSettings::bg_image_path},
    {"texture_image_path", &DesignSettings::texture_image_path},
    {"wear_texture_path", &DesignSettings::wear_texture_path},
    {"shape_image_path", &DesignSettings::shape_image_path},
}};

inline constexpr std::array<ChoiceSetting, 1> choice_settings{{
    {"shape_type", &DesignSettings::shape_type, shape_options},
}};

// The colour field named `name` ("stripe_color", ...), or nullptr.
std::string* colour_field(DesignSettings& design, std::string_view name);

}  // namespace zev::render
