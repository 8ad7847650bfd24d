/*
 * Builds a fixed list of designs in memory, along with the generated pictures they use, renders
 * each one and reduces the images to hashes. The picture paths in the designs are not files but
 * keys into one shared map, so a path used in a design must also be added in make_pictures, or
 * reading it throws. The order in which the designs are appended is the order of the digest lines,
 * and conformance-files numbers its design files by it.
 */
#include "conformance_designs.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "base/error.h"
#include "base/in_quotes.h"
#include "render/pipeline.h"

namespace zev::conformance {
namespace {

// Pictures by path, made once.
class GeneratedPictures : public render::PictureSource {
 public:
  // Adding a path twice replaces the earlier picture.
  void add(const std::string& path, render::Raster pixels) {
    auto picture = std::make_shared<render::Picture>();
    picture->pixels = std::move(pixels);
    // Taken from the stored pixels, because the parameter has been moved from by now.
    picture->opacity = render::opacity_of(picture->pixels);  // as a decoder finds it
    pictures_[path] = std::move(picture);
  }
  bool exists(const std::string& path) const override { return pictures_.count(path) > 0; }
  // An unknown path throws instead of giving null, so callers may use the result directly; the
  // picture is shared, not copied.
  render::SharedPicture read(const std::string& path) const override {
    const auto found = pictures_.find(path);
    if (found == pictures_.end()) {
      throw Error("cannot read picture " + in_quotes(path) + ": no such picture");
    }
    return found->second;
  }

 private:
  std::map<std::string, render::SharedPicture> pictures_;
};

// Every channel varies, so that scaling and blending work on many values; alpha runs
// from fully transparent to opaque when asked for.
render::Raster pattern(int width, int height, bool with_alpha) {
  render::Raster out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Wraps modulo 256: x=36, y=22 gives 1332 + 2002 = 3334, which becomes 6.
      const auto v = static_cast<std::uint8_t>((x * 37 + y * 91) & 0xFF);
      const auto alpha = static_cast<std::uint8_t>((x * 11 + y * 5) % 256);
      // The cast wraps the blue value as well: x=32, y=8 gives 40 * 7 = 280, stored as 24. Any
      // change to these formulas changes the digest of each design that shows a picture.
      out.at(x, y) = {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>((x ^ y) * 7),
                      with_alpha ? alpha : std::uint8_t{255}};
    }
  }
  return out;
}

// Each name repeats the size and the alpha choice passed beside it, and nothing checks that they
// agree.
GeneratedPictures make_pictures() {
  GeneratedPictures pictures;
  pictures.add("opaque_37x23", pattern(37, 23, false));
  pictures.add("alpha_29x41", pattern(29, 41, true));
  pictures.add("alpha_3x5", pattern(3, 5, true));
  pictures.add("opaque_1x1", pattern(1, 1, false));
  pictures.add("opaque_613x387", pattern(613, 387, false));
  pictures.add("alpha_301x17", pattern(301, 17, true));
  pictures.add("alpha_257x255", pattern(257, 255, true));
  pictures.add("dirt_64x48", pattern(64, 48, true));
  pictures.add("wear_97x83", pattern(97, 83, true));
  return pictures;
}

using Change = void (*)(render::DesignSettings&);

// Applies the changes in order to default settings, so a later change wins over an earlier one.
// Change is a plain function pointer, so the lambdas passed here cannot capture anything.
render::DesignSettings with(std::initializer_list<Change> changes) {
  render::DesignSettings settings;
  for (const Change change : changes) {
    change(settings);
  }
  return settings;
}

void add_shapes(std::vector<Design>& out) {
  struct Size {
    const char* name;
    int shape;
    int border;
  };
  // The 35 in the "default" row is also what the test in the loop looks for; if only one of the
  // two changes, "No Shape" drops out of the list.
  constexpr Size sizes[] = {{"small", 10, 0}, {"default", 35, 2}, {"large", 55, 10}};
  // The shapes come from the render core's own list, so an option added there adds three designs
  // here and shifts those that follow.
  for (const std::string_view shape : render::shape_options) {
    for (const Size& size : sizes) {
      if (shape == "No Shape" && size.shape != 35) {
        continue;  // the sizes change nothing
      }
      render::DesignSettings settings;
      settings.shape_type.set(std::string(shape));
      settings.shape_size.set(size.shape);
      settings.shape_border_size.set(size.border);
      settings.shape_color = "#30A050";
      settings.shape_border_color = "#202080";
      out.push_back({std::string(shape) + " " + size.name, settings});
    }
  }
}

void add_stripes(std::vector<Design>& out) {
  struct Stripe {
    const char* name;
    int width;
    int height;
    int border;
  };
  // The rows run from no stripe at all to wide and tall ones, under the same star, so that only
  // the stripe differs between these designs.
  constexpr Stripe stripes[] = {{"none", 0, 0, 0},   {"thin", 1, 260, 10},
                                {"odd", 37, 131, 1}, {"widest", 86, 260, 0},
                                {"short", 40, 7, 3}, {"bordered", 55, 200, 10}};
  for (const Stripe& stripe : stripes) {
    render::DesignSettings settings;
    settings.stripe_width.set(stripe.width);
    settings.stripe_height.set(stripe.height);
    settings.stripe_border_size.set(stripe.border);
    settings.stripe_color = "#C08040";
    settings.shape_type.set("5-Point Star");
    out.push_back({std::string("stripe ") + stripe.name, settings});
  }
}

// Each picture as a stripe, a shape (keeping its aspect ratio and not) and a background.
void add_pictures(std::vector<Design>& out) {
  // Each path gives four designs, 28 in all: one stripe, two shapes and one background. The dirt
  // and wear pictures are left to add_weathering.
  constexpr const char* paths[] = {"opaque_37x23",   "alpha_29x41",  "alpha_3x5",    "opaque_1x1",
                                   "opaque_613x387", "alpha_301x17", "alpha_257x255"};
  for (const char* path : paths) {
    render::DesignSettings stripe;
    stripe.use_stripe_image.set(true);
    stripe.stripe_image_path = path;
    stripe.stripe_width.set(61);
    out.push_back({std::string("stripe picture ") + path, stripe});

    for (const bool retain : {true, false}) {
      render::DesignSettings shape;
      shape.shape_type.set("Circle");
      shape.enable_image.set(true);
      shape.shape_image_path = path;
      shape.shape_size.set(47);
      shape.retain_aspect_ratio.set(retain);
      out.push_back(
          {std::string("shape picture ") + path + (retain ? " kept" : " stretched"), shape});
    }

    render::DesignSettings background;
    background.use_bg_image.set(true);
    background.bg_image_path = path;
    background.shape_type.set("Diamond");
    out.push_back({std::string("background picture ") + path, background});
  }
}

void add_weathering(std::vector<Design>& out) {
  // Dirt and wear alternate: "dirt 1", "wear 1", "dirt 37" and so on, six designs in all.
  for (const int intensity : {1, 37, 100}) {
    render::DesignSettings dirt;
    dirt.apply_dirt_effect.set(true);
    dirt.texture_image_path = "dirt_64x48";
    dirt.dirt_intensity.set(intensity);
    dirt.shape_type.set("6-Point Star");
    out.push_back({"dirt " + std::to_string(intensity), dirt});

    render::DesignSettings wear;
    wear.apply_wear_effect_var.set(true);
    wear.wear_texture_path = "wear_97x83";
    wear.wear_intensity.set(intensity);
    wear.shape_type.set("Square");
    out.push_back({"wear " + std::to_string(intensity), wear});
  }
}

void add_combinations(std::vector<Design>& out) {
  out.push_back({"transparent background", with({[](render::DesignSettings& s) {
                   s.use_transparent_bg.set(true);
                   s.shape_type.set("7-Point Star");
                 }})});
  // Sets a transparent background and a background picture together, so this digest also depends
  // on how the pipeline treats the two when both are on.
  out.push_back({"everything", with({[](render::DesignSettings& s) {
                   s.use_transparent_bg.set(true);
                   s.use_bg_image.set(true);
                   s.bg_image_path = "alpha_29x41";
                   s.use_stripe_image.set(true);
                   s.stripe_image_path = "alpha_301x17";
                   s.stripe_border_size.set(5);
                   s.enable_image.set(true);
                   s.shape_image_path = "opaque_613x387";
                   s.shape_type.set("8-Point Star");
                   s.shape_size.set(53);
                   s.apply_dirt_effect.set(true);
                   s.texture_image_path = "dirt_64x48";
                   s.dirt_intensity.set(64);
                   s.apply_wear_effect_var.set(true);
                   s.wear_texture_path = "wear_97x83";
                   s.wear_intensity.set(81);
                 }})});
}

}  // namespace

// Builds a new list on each call, so a caller may change the settings it gets, as
// conformance-files does with the picture paths. Append new designs at the end to keep the
// existing numbers.
std::vector<Design> designs() {
  std::vector<Design> out;
  add_shapes(out);
  add_stripes(out);
  add_pictures(out);
  add_weathering(out);
  add_combinations(out);
  return out;
}

// The pictures are generated on the first call and kept until the program ends, so the reference
// may be held between renders.
const render::PictureSource& pictures() {
  static const GeneratedPictures generated = make_pictures();
  return generated;
}

// The size goes in first, so a 2x3 and a 3x2 image with the same bytes start from different
// hashes.
std::uint64_t digest(const render::Raster& image) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add_byte = [&](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (const int size : {image.width(), image.height()}) {
    for (int shift = 0; shift < 32; shift += 8) {
      // Shifting takes the low byte first on any processor: a width of 300 adds 0x2C, 0x01, 0, 0.
      add_byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> shift));
    }
  }
  for (int y = 0; y < image.height(); ++y) {
    for (const render::Rgba& p : image.row(y)) {
      // Channels are added one by one, so the result does not depend on how Rgba is laid out in
      // memory.
      add_byte(p.r);
      add_byte(p.g);
      add_byte(p.b);
      add_byte(p.a);
    }
  }
  return hash;
}

std::vector<std::string> digest_lines() {
  std::vector<std::string> lines;
  for (const Design& design : designs()) {
    for (int columns = 1; columns <= 3; ++columns) {
      const render::Raster image =
          render::create_image_with_effects({design.settings, pictures()}, columns);
      // Sixteen digits and the terminating null; the format keeps leading zeros, so the digests
      // line up.
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(image)));
      lines.push_back(design.name + "/" + std::to_string(columns) + " " + hex);
    }
  }
  return lines;
}

}  // namespace zev::conformance
