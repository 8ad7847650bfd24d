// Picture files at the edge of Qt's allocation limit, rendered end to end as zev-render
// renders them: a store of one session reads the file, decodes it as it reads, and one
// image is rendered with the picture as the stripe picture (86 x 260). Each case must
// finish well under a second and use at most 64 MB beyond the decoded picture, apart from
// Qt's own BMP reader, which holds one row of the file. Peak memory is measured from
// outside, one case at a time, e.g.
//   /usr/bin/time -v zev-bench --benchmark_filter='BM_ExtremePictureFile/w:33000000/h:1/bits:24'
// The file (99 to 132 MB) is written once per case into the benchmark folder, a piece at
// a time, and removed afterwards.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_files.h"
#include "io/picture_store.h"
#include "render/design_settings.h"
#include "render/pipeline.h"
#include "statistics.h"

namespace zev::bench {
namespace {

// Arguments: width, height and bits per pixel of the BMP file.
void BM_ExtremePictureFile(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const auto bits = static_cast<int>(state.range(2));
  const std::string path = bench_files().folder + "/extreme.bmp";
  write_noisy_bmp(path, width, height, bits);
  render::DesignSettings design;
  design.use_stripe_image.set(true);
  design.stripe_image_path = path;
  design.stripe_width.set(86);
  design.stripe_height.set(260);
  for (auto _ : state) {
    io::PictureStore store;
    const io::PictureStore::Session session(store);
    benchmark::DoNotOptimize(render::create_image_with_effects({design, session}, 1));
  }
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_ExtremePictureFile)
    ->ArgNames({"w", "h", "bits"})
    ->Args({33000000, 1, 24})
    ->Args({33000000, 1, 32})
    ->Args({1, 33000000, 24})
    ->Args({1, 33000000, 32})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);

}  // namespace zev::bench
