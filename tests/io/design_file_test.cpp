// The design-file loader: each key sets the design setting of that name, within the
// ranges of its control; missing keys keep their defaults.

#include "io/design_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/error.h"

namespace zev::test {
namespace {

using render::DesignSettings;

DesignSettings parse(const char* json) {
  return io::parse_design(json, "design.json");
}

TEST(DesignFile, MissingKeysKeepTheirDefaults) {
  const DesignSettings design = parse(R"({"stripe_width": 20, "bg_color": "#123456"})");
  const DesignSettings defaults;
  EXPECT_EQ(design.stripe_width.get(), 20);
  EXPECT_EQ(design.bg_color, "#123456");
  for (const auto& setting : render::int_settings) {
    if (setting.name != "stripe_width") {
      EXPECT_EQ((design.*setting.field).get(), (defaults.*setting.field).get()) << setting.name;
    }
  }
  for (const auto& setting : render::bool_settings) {
    EXPECT_EQ((design.*setting.field).get(), (defaults.*setting.field).get()) << setting.name;
  }
  for (const auto& setting : render::colour_settings) {
    if (setting.name != "bg_color") {
      EXPECT_EQ(design.*setting.field, defaults.*setting.field) << setting.name;
    }
  }
  for (const auto& setting : render::image_path_settings) {
    EXPECT_EQ(design.*setting.field, "") << setting.name;
  }
  EXPECT_EQ(design.shape_type.get(), "No Shape");
}

TEST(DesignFile, EachKindOfValueIsRead) {
  const struct {
    const char* json;
    std::function<bool(const DesignSettings&)> holds;
  } cases[] = {
      {R"({"stripe_height": 0})", [](auto& d) { return d.stripe_height.get() == 0; }},
      {R"({"stripe_height": 260})", [](auto& d) { return d.stripe_height.get() == 260; }},
      {R"({"shape_size": 10})", [](auto& d) { return d.shape_size.get() == 10; }},
      {R"({"shape_size": 55})", [](auto& d) { return d.shape_size.get() == 55; }},
      {R"({"dirt_intensity": 100})", [](auto& d) { return d.dirt_intensity.get() == 100; }},
      {R"({"retain_aspect_ratio": false})", [](auto& d) { return !d.retain_aspect_ratio.get(); }},
      {R"({"apply_wear_effect_var": true})", [](auto& d) { return d.apply_wear_effect_var.get(); }},
      {R"({"shape_color": "#a0b1C2"})", [](auto& d) { return d.shape_color == "#a0b1C2"; }},
      {R"({"shape_type": "Diamond"})", [](auto& d) { return d.shape_type.get() == "Diamond"; }},
      {R"({"bg_image_path": "pics/bg.png"})",
       [](auto& d) { return d.bg_image_path == "pics/bg.png"; }},
      {R"({"wear_texture_path": null})", [](auto& d) { return d.wear_texture_path.empty(); }},
      {R"({"shape_image_path": ""})", [](auto& d) { return d.shape_image_path.empty(); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.holds(parse(c.json))) << c.json;
  }
}

TEST(DesignFile, AcceptsEveryShapeName) {
  for (const auto name : render::shape_options) {
    const std::string json = R"({"shape_type": ")" + std::string(name) + "\"}";
    EXPECT_EQ(parse(json.c_str()).shape_type.get(), name);
  }
}

TEST(DesignFile, RefusalNamesFileAndKey) {
  try {
    parse(R"({"stripe_border_size": 11})");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("design.json"), std::string::npos) << message;
    EXPECT_NE(message.find("stripe_border_size"), std::string::npos) << message;
    EXPECT_NE(message.find("0 to 10"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace zev::test
