#pragma once
// The vector width of a pass: how many pixels it takes per instruction. The weathering
// passes and the resampler run several pixels per instruction where the processor
// can: four with SSE2, eight with AVX2 where it is present at run time. Every width
// gives exactly the results of one pixel at a time; tests run each supported width.

// ZEV_CAN_COMPILE_AVX2: this compiler can build AVX2 functions (marked ZEV_TARGET_AVX2)
// next to the SSE2 ones; whether they run is decided at run time.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define ZEV_CAN_COMPILE_AVX2 1
#define ZEV_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace zev::render {

enum class VectorWidth { one_pixel, four_pixels, eight_pixels };

// Whether this build can run passes at `width` on this processor.
bool vector_width_supported(VectorWidth width);

// The widest supported width, which the passes use unless told otherwise.
VectorWidth widest_vector_width();

}  // namespace zev::render
