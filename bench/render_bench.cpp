// A refresh renders the column counts 1, 2 and 3; each benchmark here times one
// refresh of a design, and its *DecodeOnly / *ScaleOnly partners time the picture work
// that the same refresh cannot avoid (every picture is read again for every use).

#include <benchmark/benchmark.h>

#include <functional>

#include "bench_designs.h"
#include "bench_files.h"
#include "render/design_settings.h"
#include "render/pipeline.h"
#include "render/render_context.h"
#include "render/scaled_picture.h"
#include "render/weight_tables.h"
#include "statistics.h"
#include "support/picture_reader.h"

namespace zev::bench {
namespace {

void render_three(const render::DesignSettings& design) {
  const io::PictureReader reader;
  const render::RenderContext ctx{design, reader};
  for (int columns = 1; columns <= 3; ++columns) {
    benchmark::DoNotOptimize(render::create_image_with_effects(ctx, columns));
  }
}

void time_design(benchmark::State& state, const std::function<void(render::DesignSettings&)>& set) {
  render::DesignSettings design;
  set(design);
  for (auto _ : state) {
    render_three(design);
  }
}

// Reads each (path, count) pair `count` times.
void time_decodes(benchmark::State& state,
                  std::initializer_list<std::pair<const std::string*, int>> reads) {
  const io::PictureReader reader;
  for (auto _ : state) {
    for (const auto& [path, count] : reads) {
      for (int i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(reader.read(*path));
      }
    }
  }
}

void BM_DefaultDesign(benchmark::State& state) {
  time_design(state, [](render::DesignSettings&) {});
}

void BM_PictureDesign(benchmark::State& state) {
  time_design(state, use_picture_design);
}

// Three renders read the background 3 times and the stripe 1 + 2 + 3 = 6 times.
void BM_PictureDecodeOnly(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  time_decodes(state, {{&files.background, 3}, {&files.stripe, 6}});
}

void BM_StarDesign(benchmark::State& state) {
  time_design(state, [](render::DesignSettings& design) { design.shape_type.set("8-Point Star"); });
}

void BM_ShapePictureDesign(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  time_design(state, [&](render::DesignSettings& design) {
    design.enable_image.set(true);
    design.shape_image_path = files.shape;
  });
}

void BM_ShapePictureDecodeOnly(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  time_decodes(state, {{&files.shape, 6}});
}

void BM_WeatheredDesign(benchmark::State& state) {
  time_design(state, use_weathering);
}

void BM_WeatheredDecodeOnly(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  time_decodes(state, {{&files.dirt, 3}, {&files.wear, 3}});
}

// What the weathering stage cannot avoid: read and scale both textures, three times.
void BM_WeatheredScaleOnly(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  const io::PictureReader reader;
  render::WeightTables tables;  // kept as the picture store keeps them
  const render::ScaleRequest request{256, 256, render::Scaling::lanczos, render::RowWindow{0, 256}};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      for (const std::string* path : {&files.dirt, &files.wear}) {
        benchmark::DoNotOptimize(render::scale_picture(*reader.read(*path), request, tables));
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_DefaultDesign)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureDesign)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureDecodeOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_StarDesign)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShapePictureDesign)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShapePictureDecodeOnly)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WeatheredDesign)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_WeatheredDecodeOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_WeatheredScaleOnly)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace zev::bench
