// The weight tables and star vertices are the ones that the core made before it had its
// own sine (with glibc's on x86-64): digests of a sample of the sweep of 1-600 x 1-300
// pixels (render-digests weights prints the whole sweep), of large reductions and of
// star vertices are pinned here, a group at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "weight_digests.h"

namespace zev::conformance {
namespace {

// FNV-1a over the lines, each followed by a newline.
std::uint64_t digest_of(const std::vector<std::string>& lines) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string& line : lines) {
    for (const char c : line + "\n") {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
  }
  return hash;
}

// Source sizes in_first, in_first + in_step, ... up to in_last, each to output sizes
// 1, 1 + out_step, ... up to 300.
struct SweepSample {
  int in_first;
  int in_last;
  int in_step;
  int out_step;
  std::uint64_t pinned;
};

std::vector<std::string> lines_of(const SweepSample& sample) {
  std::vector<std::string> lines;
  for (int in = sample.in_first; in <= sample.in_last; in += sample.in_step) {
    for (int out = 1; out <= 300; out += sample.out_step) {
      for (std::string& line : weight_digest_lines({in, out})) {
        lines.push_back(std::move(line));
      }
    }
  }
  return lines;
}

TEST(WeightTables, SampleOfTheSweepKeepsItsPinnedDigests) {
  const SweepSample samples[] = {
      {1, 100, 9, 13, 0xe96514626036c222ULL},   {102, 200, 9, 13, 0x72c960a3e8e5b4b1ULL},
      {203, 300, 9, 13, 0xfd82216cecd244cdULL}, {304, 400, 9, 13, 0x04d1bdada6688627ULL},
      {405, 500, 9, 13, 0xdab164111aa97bd7ULL}, {506, 600, 9, 13, 0xa3643d9220b8cdb0ULL},
  };
  for (const SweepSample& sample : samples) {
    EXPECT_EQ(digest_of(lines_of(sample)), sample.pinned)
        << "source sizes " << sample.in_first << "-" << sample.in_last << " step " << sample.in_step
        << ", output step " << sample.out_step
        << ": compare the lines of render-digests weights with those of a build that passes";
  }
}

TEST(WeightTables, LargeReductionsKeepTheirPinnedDigest) {
  std::vector<std::string> lines;
  for (const render::lanczos::Axis axis : large_reductions()) {
    for (std::string& line : weight_digest_lines(axis)) {
      lines.push_back(std::move(line));
    }
  }
  EXPECT_EQ(digest_of(lines), 0x4032862db369997aULL);
}

TEST(WeightTables, StarVerticesKeepTheirPinnedDigest) {
  std::vector<std::string> lines;
  for (int radius = 0; radius <= 300; ++radius) {
    for (int points = 1; points <= 12; ++points) {
      lines.push_back(star_digest_line(radius, points));
    }
  }
  EXPECT_EQ(digest_of(lines), 0xb9963e33fc90ffd4ULL);
}

}  // namespace
}  // namespace zev::conformance
