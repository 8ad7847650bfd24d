// The weathering effects alone, as three renders run them: the dirt table, the dirt
// composite and the wear pass over each of the three base images, with textures that
// are already read and scaled to 256 x 256 (their reading and scaling is timed by the
// render benchmarks).

#include <benchmark/benchmark.h>

#include <array>

#include "bench_files.h"
#include "render/design_settings.h"
#include "render/pipeline.h"
#include "render/weathering.h"
#include "statistics.h"
#include "support/picture_reader.h"

namespace zev::bench {
namespace {

std::array<render::Raster, 3> default_base_images() {
  const render::DesignSettings design;
  const io::PictureReader reader;  // the default design reads no picture
  return {render::create_image({design, reader}, 1), render::create_image({design, reader}, 2),
          render::create_image({design, reader}, 3)};
}

void BM_WeatheringEffects(benchmark::State& state) {
  const auto bases = default_base_images();
  const render::Raster dirt = noisy_picture(256, 256, true, 11);
  const render::Raster wear = noisy_picture(256, 256, true, 12);
  for (auto _ : state) {
    for (const render::Raster& base : bases) {
      const render::Raster dirtied = render::composite_over(base, dirt, render::dirt_table(60));
      benchmark::DoNotOptimize(render::wear_alpha(dirtied, wear, render::wear_reductions(40)));
    }
  }
}

}  // namespace

BENCHMARK(BM_WeatheringEffects)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace zev::bench
