// Work split into bands on several threads: every row exactly once, in contiguous bands,
// and a failure in any band reaches the caller.

#include "render/parallel_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace zev::render {
namespace {

struct Band {
  int first;
  int count;
};

std::vector<Band> bands_of(int rows, std::int64_t work_per_row, int most_bands) {
  std::vector<Band> bands;
  std::mutex lock;
  for_each_band(
      rows, work_per_row,
      [&](int first, int count) {
        const std::lock_guard guard(lock);
        bands.push_back({first, count});
      },
      most_bands);
  std::sort(bands.begin(), bands.end(), [](Band a, Band b) { return a.first < b.first; });
  return bands;
}

TEST(ForEachBand, CoversEveryRowOnceInContiguousBands) {
  struct Case {
    int rows;
    std::int64_t work_per_row;
    int most_bands;
  };
  const int processors = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  const Case cases[] = {
      {1, 1, 8},          // one row, little work
      {1, 1 << 30, 8},    // one row, much work: still one band
      {3, 1 << 30, 8},    // fewer rows than processors may be
      {2000, 18432, 8},   // a large picture's horizontal pass
      {2000, 18432, 1},   // held to one band
      {257, 1 << 20, 2},  // rows that do not split evenly
      {100000, 1 << 12, 8},
  };
  for (const Case& c : cases) {
    const std::vector<Band> bands = bands_of(c.rows, c.work_per_row, c.most_bands);
    ASSERT_FALSE(bands.empty());
    EXPECT_LE(static_cast<int>(bands.size()), std::min(c.most_bands, processors));
    EXPECT_LE(static_cast<int>(bands.size()), c.rows);
    int next = 0;
    for (const Band& band : bands) {
      EXPECT_EQ(band.first, next) << c.rows << " rows";
      EXPECT_GT(band.count, 0) << c.rows << " rows";
      next = band.first + band.count;
    }
    EXPECT_EQ(next, c.rows);
  }
}

TEST(ForEachBand, SplitsLargeWorkWhereThereAreProcessors) {
  if (std::thread::hardware_concurrency() < 2) {
    GTEST_SKIP() << "one processor: nothing to split across";
  }
  EXPECT_GE(bands_of(2000, 18432, 8).size(), 2U);
  EXPECT_EQ(bands_of(2000, 1, 8).size(), 1U);  // too little work to pay for a thread
}

TEST(ForEachBand, NoRowsCallsNothing) {
  EXPECT_TRUE(bands_of(0, 1 << 30, 8).empty());
}

// Every band runs to its end before the first failure is thrown on.
TEST(ForEachBand, AFailingBandIsThrownAfterAllBandsEnd) {
  std::atomic<int> rows_done = 0;
  const auto body = [&](int first, int count) {
    if (first == 0) {
      throw std::runtime_error("band at 0 failed");
    }
    rows_done += count;
  };
  try {
    for_each_band(4000, 1 << 20, body);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "band at 0 failed");
  }
  const std::vector<Band> bands = bands_of(4000, 1 << 20, 8);
  EXPECT_EQ(rows_done.load(), 4000 - bands.front().count);
}

}  // namespace
}  // namespace zev::render
