// Refreshes through the picture store, as the editor runs them: one store for the whole
// run, one session per refresh of three renders. Their partners with the plain reader,
// which decodes and scales every picture at every use, are the figures from before the
// store, in the same run: BM_DefaultDesign and BM_PictureDesign (render_bench.cpp) and
// BM_LargeDesignUncached.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bench_designs.h"
#include "bench_files.h"
#include "io/picture_decode.h"
#include "io/picture_store.h"
#include "platform/platform.h"
#include "render/design_settings.h"
#include "render/pipeline.h"
#include "render/scaled_picture.h"
#include "render/weight_tables.h"
#include "statistics.h"
#include "support/picture_reader.h"

namespace zev::bench {
namespace {

void refresh(const render::DesignSettings& design, const render::PictureSource& pictures) {
  for (int columns = 1; columns <= 3; ++columns) {
    benchmark::DoNotOptimize(render::create_image_with_effects({design, pictures}, columns));
  }
}

void refresh_through(io::PictureStore& store, const render::DesignSettings& design) {
  const io::PictureStore::Session session(store);
  refresh(design, session);
}

// The benchmark's files are made a moment before it runs; a user's are older than the
// time a store waits before it trusts a file's identity, so the stores here trust at once.
io::PictureStore settled_store() {
  return io::PictureStore(io::PictureStore::default_limit(), std::chrono::nanoseconds(0));
}

render::DesignSettings picture_design() {
  render::DesignSettings design;
  use_picture_design(design);
  return design;
}

render::DesignSettings large_design(const std::string& background) {
  render::DesignSettings design;
  use_large_design(design, background);
  return design;
}

void time_uncached(benchmark::State& state, const render::DesignSettings& design) {
  const io::PictureReader reader;
  for (auto _ : state) {
    refresh(design, reader);
  }
}

// Files unchanged: the first refresh, outside the timing, fills the store.
void time_stored(benchmark::State& state, const render::DesignSettings& design) {
  io::PictureStore store = settled_store();
  refresh_through(store, design);
  for (auto _ : state) {
    refresh_through(store, design);
  }
}

void BM_DefaultDesignStored(benchmark::State& state) {
  time_stored(state, render::DesignSettings());
}

void BM_PictureDesignStored(benchmark::State& state) {
  time_stored(state, picture_design());
}

void BM_LargeDesignUncached(benchmark::State& state) {
  time_uncached(state, large_design(bench_files().photo));
}

void BM_LargeDesignStored(benchmark::State& state) {
  time_stored(state, large_design(bench_files().photo));
}

// Before every refresh the background file is replaced by its other version (outside the
// timing): the refresh reads all five files and decodes and scales the one that changed.
void time_background_changes(benchmark::State& state, const std::string& first,
                             const std::string& second) {
  const BenchFiles& files = bench_files();
  const std::string changing =
      files.folder + "/changing" + std::filesystem::path(first).extension().string();
  const auto copy = [&](const std::string& from) {
    std::filesystem::copy_file(from, changing, std::filesystem::copy_options::overwrite_existing);
  };
  copy(first);
  const render::DesignSettings design = large_design(changing);
  io::PictureStore store = settled_store();
  refresh_through(store, design);
  bool other = true;
  for (auto _ : state) {
    state.PauseTiming();
    copy(other ? second : first);
    other = !other;
    state.ResumeTiming();
    refresh_through(store, design);
  }
  std::filesystem::remove(changing);
}

// The 3000 x 2000 JPEG as the background that changes.
void BM_LargeDesignBackgroundChanged(benchmark::State& state) {
  time_background_changes(state, bench_files().photo, bench_files().photo_other);
}

// The 2048 x 2048 PNG with alpha as the background that changes.
void BM_RgbaPngBackgroundChanged(benchmark::State& state) {
  time_background_changes(state, bench_files().rgba_png, bench_files().rgba_png_other);
}

render::Picture decoded(const std::string& path) {
  io::DecodeBudget budget;
  return io::decode_picture_file(path, budget);
}

void time_decode_once(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoded(path));
  }
}

// Reading and decoding the 2048 x 2048 PNG with alpha once.
void BM_RgbaPngDecodeOnce(benchmark::State& state) {
  time_decode_once(state, bench_files().rgba_png);
}

// Reading and decoding the background JPEG once: what one changed file has to cost.
void BM_LargeBackgroundDecodeOnce(benchmark::State& state) {
  time_decode_once(state, bench_files().photo);
}

// What a session costs at least: the identities of the five files of the large design,
// looked up once each.
void BM_LargeDesignFilesChecked(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  for (auto _ : state) {
    for (const std::string* path :
         {&files.photo, &files.stripe, &files.shape, &files.dirt, &files.wear}) {
      benchmark::DoNotOptimize(platform::file_identity(*path));
    }
  }
}

// What a session costs for one large file that has not changed: a BMP of 24 MB or of
// 96 MB (argument: its height). The goal is the same time for every size.
void BM_LargeFileUnchanged(benchmark::State& state) {
  const std::string path = bench_files().folder + "/large_unchanged.bmp";
  write_noisy_bmp(path, 4096, static_cast<std::uint32_t>(state.range(0)), 32);
  io::PictureStore store = settled_store();
  const auto picture = io::PictureStore::Session(store).read(path);
  for (auto _ : state) {
    if (io::PictureStore::Session(store).read(path) != picture) {
      state.SkipWithError("the unchanged file was decoded again");
    }
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  std::filesystem::remove(path);
}

// Scaling the decoded background JPEG to the image: the other half of a changed file.
void BM_LargeBackgroundScaleOnly(benchmark::State& state) {
  const std::string& path = bench_files().photo;
  const render::Picture picture = decoded(path);
  render::WeightTables tables;  // kept as the picture store keeps them
  const render::ScaleRequest request{256, 256, render::Scaling::palette_by_nearest,
                                     render::RowWindow{0, 256}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(render::scale_picture(picture, request, tables));
  }
}

// A long session of edits with the default limit: twelve 3000 x 2000 backgrounds
// (23 MB of pixels each) in turn, under every shape size, so that far more
// pictures and scaled results pass through the store than it may keep. Reports the most
// it held after any refresh.
void BM_StoreLimitHolds(benchmark::State& state) {
  const BenchFiles& files = bench_files();
  std::vector<std::string> backgrounds;
  for (int i = 0; i < 12; ++i) {
    backgrounds.push_back(files.folder + "/limit" + std::to_string(i) + ".jpg");
    std::filesystem::copy_file(files.photo, backgrounds.back(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  render::DesignSettings design = large_design(files.photo);
  io::PictureStore store = settled_store();
  std::size_t most = 0;
  int step = 0;
  for (auto _ : state) {
    design.bg_image_path = backgrounds[static_cast<std::size_t>(step % 12)];
    design.shape_size.set(10 + step % 100);
    ++step;
    refresh_through(store, design);
    most = std::max(most, store.held_bytes());
  }
  state.counters["held_MB"] = static_cast<double>(most) / (1 << 20);
  state.counters["limit_MB"] = static_cast<double>(io::PictureStore::default_limit()) / (1 << 20);
  for (const std::string& path : backgrounds) {
    std::filesystem::remove(path);
  }
}

// Refreshes with the 48-megapixel JPEG as background and the file unchanged. Reports
// what the store holds against its limit.
void BM_LargePhotoStored(benchmark::State& state) {
  render::DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = large_photo();
  io::PictureStore store = settled_store();
  refresh_through(store, design);
  for (auto _ : state) {
    refresh_through(store, design);
  }
  state.counters["held_MB"] = static_cast<double>(store.held_bytes()) / (1 << 20);
  state.counters["limit_MB"] = static_cast<double>(io::PictureStore::default_limit()) / (1 << 20);
}

// Shape Size steps with the 48-megapixel JPEG as the shape picture: each step asks for a
// size not met before, so it scales the kept picture once. The goal is one scaling, never
// a decode; bench/pillow_decode.py gives Pillow's decode and Lanczos of the same file.
void BM_ShapeSizeStepLargePhoto(benchmark::State& state) {
  render::DesignSettings design;
  design.enable_image.set(true);
  design.shape_image_path = large_photo();
  io::PictureStore store = settled_store();
  refresh_through(store, design);
  int size = 10;
  for (auto _ : state) {
    size = size == 55 ? 11 : size + 1;
    design.shape_size.set(size);
    const io::PictureStore::Session session(store);
    benchmark::DoNotOptimize(render::create_image_with_effects({design, session}, 1));
  }
}

}  // namespace

BENCHMARK(BM_DefaultDesignStored)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PictureDesignStored)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeDesignUncached)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeDesignStored)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeDesignBackgroundChanged)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeBackgroundDecodeOnce)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RgbaPngBackgroundChanged)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RgbaPngDecodeOnce)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeFileUnchanged)
    ->ArgName("height")
    ->Arg(1536)
    ->Arg(6144)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeBackgroundScaleOnly)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargeDesignFilesChecked)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_LargePhotoStored)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ShapeSizeStepLargePhoto)->Unit(benchmark::kMillisecond)->Iterations(45);
BENCHMARK(BM_StoreLimitHolds)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace zev::bench
