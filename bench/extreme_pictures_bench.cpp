// Pictures at the edge of what the decoder accepts, scaled the way a render scales
// them: only the rows that land inside the 256 x 256 image. Each case must finish
// well under a second; its peak memory is measured from outside, e.g.
//   /usr/bin/time -v zev-bench --benchmark_filter='BM_ExtremePicture/src_w:1/src_h:15000000'
// and compared with the decoded picture (width x height x 4 bytes).

#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "render/resample.h"
#include "render/weight_tables.h"
#include "statistics.h"

namespace zev::bench {
namespace {

// Arguments: source width and height, target width and height, the first wanted row
// and the number of rows, with alpha.
void BM_ExtremePicture(benchmark::State& state) {
  const render::Raster picture = noisy_picture(
      static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(6) != 0, 3);
  const auto width = static_cast<int>(state.range(2));
  const auto height = static_cast<int>(state.range(3));
  const render::RowWindow rows{static_cast<int>(state.range(4)), static_cast<int>(state.range(5))};
  const render::Opacity opacity = render::opacity_of(picture);  // as its decoder would know
  // Kept across repetitions, as the picture store keeps them across refreshes: with two
  // iterations a run, making them would otherwise count half.
  static render::WeightTables tables;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render::scale_lanczos_rows(picture, width, height, rows, opacity, tables));
  }
}

}  // namespace

BENCHMARK(BM_ExtremePicture)
    ->ArgNames({"src_w", "src_h", "w", "h", "first", "rows", "alpha"})
    // Shape pictures with their proportions kept, at shape size 10 and 55.
    ->Args({1, 60000, 20, 1200000, 599872, 256, 0})
    ->Args({1, 15000000, 110, 1650000000, 824999872, 256, 1})
    // Stripe pictures: 86 x 260, or 1 pixel wide.
    ->Args({1, 15000000, 86, 260, 2, 256, 0})
    ->Args({1, 15000000, 86, 260, 2, 256, 1})
    ->Args({32768, 1, 1, 260, 2, 256, 0})
    ->Args({8192, 8192, 86, 260, 2, 256, 1})
    // Pictures 16 million pixels wide: as the stripe picture and as the background or a
    // texture, opaque and with alpha.
    ->Args({16000000, 2, 86, 260, 2, 256, 0})
    ->Args({16000000, 2, 86, 260, 2, 256, 1})
    ->Args({16000000, 2, 256, 256, 0, 256, 0})
    ->Args({16000000, 2, 256, 256, 0, 256, 1})
    // A shape picture without its proportions, 120000 pixels wide.
    ->Args({120000, 1, 20, 20, 0, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(2)
    ->ComputeStatistics("min", fastest);

}  // namespace zev::bench
