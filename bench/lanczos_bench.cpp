// The Lanczos scaler alone, on pictures held in memory: the sizes a refresh meets.

#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "render/resample.h"
#include "render/weight_tables.h"
#include "statistics.h"

namespace zev::bench {
namespace {

// Arguments: source width, source height, target width, target height, with alpha.
void BM_Lanczos(benchmark::State& state) {
  const render::Raster picture = noisy_picture(
      static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(4) != 0, 9);
  const auto width = static_cast<int>(state.range(2));
  const auto height = static_cast<int>(state.range(3));
  const render::Opacity opacity = render::opacity_of(picture);  // as its decoder would know
  // Kept across runs, as the picture store keeps them across refreshes.
  render::WeightTables tables;
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::scale_lanczos_rows(
        picture, width, height, render::RowWindow{0, height}, opacity, tables));
  }
}

}  // namespace

BENCHMARK(BM_Lanczos)
    ->ArgNames({"src_w", "src_h", "w", "h", "alpha"})
    ->Args({2048, 2048, 256, 256, 0})
    ->Args({512, 512, 40, 260, 0})
    ->Args({1024, 1024, 256, 256, 1})
    ->Args({1024, 1024, 70, 70, 1})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

}  // namespace zev::bench
