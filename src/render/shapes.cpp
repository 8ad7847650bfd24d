#include "render/shapes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/in_quotes.h"
#include "render/colour.h"
#include "render/paste.h"
#include "render/scaled_picture.h"
#include "render/sine.h"

namespace zev::render {
namespace {

constexpr std::string_view kNoShape = "No Shape";
constexpr std::string_view kStarSuffix = "-Point Star";

// "5-Point Star" -> 5: the text before the first "-Point Star", as a decimal integer.
int star_point_count(const std::string& name) {
  const std::string_view text(name);
  const std::size_t end = text.find(kStarSuffix);
  const std::string_view digits = text.substr(0, end == std::string_view::npos ? 0 : end);
  int count = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) {
    throw Error("shape " + in_quotes(name) + ": no point count before \"-Point Star\"");
  }
  return count;
}

// 2s wide; with the proportions kept, trunc(2s / (W / H)) high, the aspect ratio taken
// first as a fraction (140 x 120 at s = 35 gives 59, not 60). A height of 0 is left for
// the scaling to refuse.
ScaleRequest shape_picture_size(int shape_size, bool retain_aspect_ratio, int width, int height) {
  const int target_width = 2 * shape_size;
  if (!retain_aspect_ratio) {
    return {target_width, target_width, Scaling::lanczos, {}};
  }
  const double aspect_ratio = static_cast<double>(width) / height;
  const double target_height = target_width / aspect_ratio;
  if (!(target_height < std::numeric_limits<int>::max())) {
    throw Error("cannot scale a picture of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels to " + std::to_string(target_width) +
                " pixels wide");
  }
  return {target_width, static_cast<int>(target_height), Scaling::lanczos, {}};
}

// The box [cx - s, cy - s, cx + s, cy + s].
std::array<Point, 4> square_corners(double cx, double cy, double s) {
  return {{{cx - s, cy - s}, {cx + s, cy - s}, {cx + s, cy + s}, {cx - s, cy + s}}};
}

// Top, right, bottom, left.
std::array<Point, 4> diamond_corners(double cx, double cy, double s) {
  return {{{cx, cy - s}, {cx + s, cy}, {cx, cy + s}, {cx - s, cy}}};
}

}  // namespace

void run_shape_stage(const RenderContext& ctx, Raster& img, DrawSurface& draw, int x_center,
                     int y_center) {
  const DesignSettings& design = ctx.design;
  if (design.enable_image.get() && path_counts(ctx.pictures, design.shape_image_path)) {
    draw_shape_image(ctx, img, x_center, y_center);
  } else if (design.shape_type.get() != kNoShape) {
    draw_shape(ctx, draw, x_center, y_center);
  }
}

void draw_shape(const RenderContext& ctx, DrawSurface& draw, int x_center, int y_center) {
  const DesignSettings& design = ctx.design;
  const int s = design.shape_size.get();
  const std::string& name = design.shape_type.get();
  const int border = design.shape_border_size.get();
  const Rgba fill = colour_from_setting(design.shape_color);
  const Rgba outline = colour_from_setting(design.shape_border_color);
  const int cx = x_center;
  const int cy = y_center;
  if (name == "Circle") {
    draw.draw_circle(cx, cy, s, fill, outline, border);
  } else if (name == "Square") {
    draw.draw_polygon(square_corners(cx, cy, s), fill, outline, border);
  } else if (name == "Diamond") {
    draw.draw_polygon(diamond_corners(cx, cy, s), fill, outline, border);
  } else if (name.find("Point Star") != std::string::npos) {
    draw_star(draw, cx, cy, s, star_point_count(name), fill, outline, border);
  }
}

void draw_shape_image(const RenderContext& ctx, Raster& img, int x_center, int y_center) {
  const DesignSettings& design = ctx.design;
  if (!path_counts(ctx.pictures, design.shape_image_path)) {
    return;
  }
  const int shape_size = design.shape_size.get();
  const bool retain_aspect_ratio = design.retain_aspect_ratio.get();
  // Only the rows that land inside the image are made: a tall picture with its
  // proportions kept can be scaled far higher than the image.
  int top = 0;
  int first_row = 0;
  const SharedRaster visible =
      read_scaled(ctx.pictures, design.shape_image_path, [&](int width, int height) {
        ScaleRequest target = shape_picture_size(shape_size, retain_aspect_ratio, width, height);
        // The scaling refuses a size of 0 before it looks at the rows.
        top = y_center - target.height / 2;
        const int first = std::clamp(-top, 0, std::max(target.height, 0));
        const int end = std::clamp(img.height() - top, first, std::max(target.height, 0));
        target.rows = RowWindow{first, end - first};
        first_row = first;
        return target;
      });
  // The width is positive here (the scaling refuses 0), so / rounds down.
  paste_through_alpha(img, *visible, x_center - visible->width() / 2, top + first_row);
}

// The evaluation order is part of the result (the vertices are fractional and edge
// pixels depend on their last bits): step = 2 pi / (2N), angle = i * step + start.
std::vector<Point> star_vertices(int cx, int cy, int radius, int points) {
  std::vector<Point> vertices;
  if (points < 1) {
    return vertices;
  }
  const double pi = std::numbers::pi;
  const double outer = radius;
  const double inner = radius / 2.0;
  const double start = -pi / 2;
  const double step = 2 * pi / (2 * points);
  const int count = 2 * points;
  vertices.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double angle = i * step + start;
    vertices.push_back({cx + r * cosine(angle), cy + r * sine(angle)});
  }
  return vertices;
}

void draw_star(DrawSurface& draw, int cx, int cy, int radius, int points, Rgba color,
               Rgba border_color, int border_size) {
  const std::vector<Point> vertices = star_vertices(cx, cy, radius, points);
  draw.draw_polygon(vertices, color, border_color, border_size);
}

}  // namespace zev::render
