#pragma once
// The instruction sets that the render core's vector code was compiled for, so that a test
// can force each in turn and compare it with the plain fallback. A target that was compiled
// but that this processor cannot run, or that a build without run-time dispatch left out,
// is named on standard error and recorded as skipped: a comparison never goes missing
// silently.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include <hwy/highway.h>
#include <hwy/targets.h>

namespace zev::test {

// Named on standard error once per test program, recorded in every test that skips it.
inline void note_skipped(const std::string& what) {
  static std::set<std::string> named;
  if (named.insert(what).second) {
    std::cerr << "[  SKIPPED ] " << what << "\n";
  }
  ::testing::Test::RecordProperty("skipped_simd_targets", what);
}

#if defined(ZEV_SIMD_STATIC_DISPATCH)

inline void for_each_simd_target(const std::function<void(const char* name)>& check) {
  note_skipped(std::string("only ") + hwy::TargetName(HWY_STATIC_TARGET) +
               " was compiled (static dispatch); no other target compared");
  check(hwy::TargetName(HWY_STATIC_TARGET));
}

template <typename F>
auto on_plain_target(F make) {
  return make();
}

#else

// Runs `check` with each compiled target that this processor runs forced in turn, the
// plain fallback first.
inline void for_each_simd_target(const std::function<void(const char* name)>& check) {
  const std::int64_t supported = hwy::SupportedTargets();
  struct Restore {
    ~Restore() { hwy::SetSupportedTargetsForTest(0); }
  } restore;
  for (int bit = 63; bit >= 0; --bit) {
    const std::int64_t target = std::int64_t{1} << bit;
    if ((HWY_TARGETS & target) == 0) {
      continue;
    }
    if ((supported & target) == 0) {
      note_skipped(std::string(hwy::TargetName(target)) + ": not run by this processor");
      continue;
    }
    hwy::SetSupportedTargetsForTest(target);
    check(hwy::TargetName(target));
  }
}

// What `make` gives on the plain fallback, the reference for every other target.
template <typename F>
auto on_plain_target(F make) {
  struct Restore {
    ~Restore() { hwy::SetSupportedTargetsForTest(0); }
  } restore;
  hwy::SetSupportedTargetsForTest(HWY_TARGETS & (HWY_EMU128 | HWY_SCALAR));
  return make();
}

#endif

}  // namespace zev::test
