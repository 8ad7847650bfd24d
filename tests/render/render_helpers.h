#pragma once
// Shared helpers for render tests: rendering a design with in-memory pictures and
// describing which columns and rows a colour covers.

#include <gtest/gtest.h>

#include <string>

#include "render/design_settings.h"
#include "render/pipeline.h"
#include "support/fake_pictures.h"

namespace zev::test {

inline render::Raster render_design(const render::DesignSettings& design,
                                    const FakePictures& pictures, int columns) {
  return render::create_image_with_effects({design, pictures}, columns);
}

// The first and last x (or y) whose pixel is `colour`, scanning a whole row (or column);
// {-1, -1} when none is.
struct CoveredRange {
  int first = -1;
  int last = -1;
  friend bool operator==(const CoveredRange&, const CoveredRange&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const CoveredRange& span) {
  return out << '[' << span.first << ", " << span.last << ']';
}

inline CoveredRange columns_with(const render::Raster& img, int y, render::Rgba colour,
                                 int from = 0, int to = 255) {
  CoveredRange span;
  for (int x = from; x <= to; ++x) {
    if (img.at(x, y) == colour) {
      if (span.first < 0)
        span.first = x;
      span.last = x;
    }
  }
  return span;
}

inline CoveredRange rows_with(const render::Raster& img, int x, render::Rgba colour) {
  CoveredRange span;
  for (int y = 0; y < img.height(); ++y) {
    if (img.at(x, y) == colour) {
      if (span.first < 0)
        span.first = y;
      span.last = y;
    }
  }
  return span;
}

}  // namespace zev::test
