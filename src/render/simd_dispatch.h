#pragma once
// How the render core writes its vector code. Every loop is written once against
// Highway's portable vectors, in a source that Highway compiles for each instruction set
// it targets (SSSE3, SSE4, AVX2, AVX-512 and a scalar fallback on x86-64; NEON on ARM),
// and HWY_DYNAMIC_DISPATCH picks the processor's best at run time. A build with
// ZEV_SIMD_STATIC_DISPATCH compiles only the target that the compiler flags give, where
// the same macros call it directly and no Highway library is needed, only its headers
// (cross builds). Include after hwy/highway.h.
//
// Each loop has the shape of Highway's skeleton: whole vectors first, then the values
// left over one at a time, in one function per target. The scalar fallback (HWY_SCALAR,
// which GCC before 12.3 gets in place of the emulated 128-bit target) has one lane, too
// few for steps that hold a pixel's four channels, so it runs the one-at-a-time part
// alone: the plain loops that every other target must equal, byte for byte. They do: the
// sums are exact integers that cannot overflow, and floating-point steps are the same
// operations in the same order, with no fused multiply-add.

#define ZEV_SIMD_VECTORS (HWY_TARGET != HWY_SCALAR)
