/*
 * Divides a row range by integer arithmetic, tries to start a thread for each band but the first,
 * and runs band 0 on the caller. The bands share one exception slot behind a mutex. The slot is
 * read only after the threads have been joined.
 */
#include "render/parallel_bands.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zev::render {
namespace {

// A million multiply-adds, a quarter of a millisecond of resampling: a band smaller than
// this is not worth starting a thread for.
constexpr std::int64_t kWorkPerBand = std::int64_t{1} << 20;
constexpr int kMostBands = 8;

int band_count(int rows, std::int64_t work_per_row, int most_bands) {
  const std::int64_t worth = std::max<std::int64_t>(1, rows * work_per_row / kWorkPerBand);
  // hardware_concurrency() may return 0 when the number is unknown.
  const int processors = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  return static_cast<int>(
      std::min<std::int64_t>({worth, processors, kMostBands, most_bands, rows}));
}

}  // namespace

void for_each_band(int rows, std::int64_t work_per_row,
                   const std::function<void(int first, int count)>& body, int most_bands) {
  const int bands = rows > 0 ? band_count(rows, work_per_row, most_bands) : 0;
  if (bands <= 1) {
    if (rows > 0) {
      body(0, rows);
    }
    return;
  }
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto run = [&](int band) {
    // Neighbouring bands compute their common border with the same formula, so no row is lost or
    // repeated: 10 rows in 3 bands give 0-2, 3-5 and 6-9.
    const int first = static_cast<int>(static_cast<std::int64_t>(rows) * band / bands);
    const int end = static_cast<int>(static_cast<std::int64_t>(rows) * (band + 1) / bands);
    // An exception that left a thread's function would end the program.
    try {
      body(first, end - first);
    } catch (...) {
      const std::lock_guard lock(failure_lock);
      if (!failure) {
        failure = std::current_exception();
      }
    }
  };
  {
    // jthread joins on destruction, so the end of this block waits for the bands.
    std::vector<std::jthread> others;
    for (int band = 1; band < bands; ++band) {
      try {
        others.emplace_back(run, band);
      } catch (const std::system_error&) {  // no thread to be had: this one does it
        run(band);
      }
    }
    run(0);
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace zev::render
