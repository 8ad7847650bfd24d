#pragma once
// How the render core picks its vector code. Every kernel is written once against
// Highway's portable vectors, in a source that Highway compiles for each instruction set
// it targets (SSSE3, SSE4, AVX2, AVX-512 and an emulated 128-bit fallback on x86-64; NEON
// on ARM); the processor picks one at run time. A build with ZEV_SIMD_STATIC_DISPATCH
// compiles only the target that the compiler flags give and needs no Highway library, only
// its headers (cross builds). Include after hwy/highway.h.
//
// Every target gives exactly the bytes of the fallback, whose kernels are plain loops: the
// sums are exact integers that cannot overflow, and floating-point steps are the same
// operations in the same order, with no fused multiply-add.

#if defined(ZEV_SIMD_STATIC_DISPATCH)
#define ZEV_SIMD_EXPORT(name) static_assert(true)
#define ZEV_SIMD_CALL(name) HWY_STATIC_DISPATCH(name)
#else
#define ZEV_SIMD_EXPORT(name) HWY_EXPORT(name)
#define ZEV_SIMD_CALL(name) HWY_DYNAMIC_DISPATCH(name)
#endif

// The fallback target, whose kernels are the plain loops that the others must equal.
#define ZEV_SIMD_PLAIN (HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128)
