/*
 * Combines what the build can contain, known from macros, with what the processor offers, asked at
 * run time for eight pixels.
 */
#include "render/vector_width.h"

namespace zev::render {

bool vector_width_supported(VectorWidth width) {
  switch (width) {
    case VectorWidth::one_pixel:
      return true;
    case VectorWidth::four_pixels:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case VectorWidth::eight_pixels:
#if defined(ZEV_CAN_COMPILE_AVX2)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

VectorWidth widest_vector_width() {
  // Tried from widest to narrowest on the first call, then kept for later calls; one_pixel needs
  // no check.
  static const VectorWidth widest =
      vector_width_supported(VectorWidth::eight_pixels)  ? VectorWidth::eight_pixels
      : vector_width_supported(VectorWidth::four_pixels) ? VectorWidth::four_pixels
                                                         : VectorWidth::one_pixel;
  return widest;
}

}  // namespace zev::render
