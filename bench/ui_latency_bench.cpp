// What a person dragging a slider waits for: from the slider's new value to the
// repainted preview canvas. Each iteration moves the "Stripe Width:" slider by one
// step, which writes the setting, runs the refresh (three renders, three displayable
// images) and then repaints the canvas at once instead of waiting for the event loop.
// Timed in wall-clock time, for the default design and for a picture-heavy one.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bench_designs.h"
#include "bench_files.h"
#include "render/design_settings.h"
#include "ui/image_preview_generator.h"
#include "ui/preview_canvas.h"
#include "ui/value_slider.h"

namespace zev::bench {
namespace {

// The one QApplication of the benchmark program, made on first use.
struct Application {
  Application() {
    static QApplication* app = [] {
      // Offscreen unless the caller chose a platform: the figures should not depend on a
      // display server, and a benchmark run must not need one.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
      }
      static int argc = 1;
      static char name[] = "zev-bench";
      static char* argv[] = {name, nullptr};
      return new QApplication(argc, argv);  // lives until the process ends
    }();
    (void)app;
  }
};

// The editor's window, shown, made in a temporary working directory so that its game
// resource folder does not land where the benchmark runs.
class Editor {
 public:
  Editor() {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    editor_ = std::make_unique<ui::ImagePreviewGenerator>(&root_);
    QDir::setCurrent(previous);
    root_.show();
    QApplication::processEvents();
  }
  ~Editor() { editor_.reset(); }

  render::DesignSettings& design() { return editor_->design(); }
  ui::PreviewCanvas& canvas() { return *editor_->canvas(); }

  QSlider* slider(const char* field) {
    for (QWidget* w : root_.findChildren<QWidget*>(field)) {
      if (auto* control = dynamic_cast<ui::ValueSlider*>(w)) {
        return control->slider();
      }
    }
    return nullptr;
  }

 private:
  Application application_;  // before any widget
  QTemporaryDir dir_;
  QWidget root_;
  std::unique_ptr<ui::ImagePreviewGenerator> editor_;
};

void time_slider_to_canvas(benchmark::State& state,
                           const std::function<void(render::DesignSettings&)>& set_up) {
  Editor editor;
  set_up(editor.design());
  QSlider* stripe_width = editor.slider("stripe_width");
  if (stripe_width == nullptr) {
    state.SkipWithError("no stripe_width slider");
    return;
  }
  int value = stripe_width->value();
  // One step before the timing: the files are unchanged from then on, as while dragging.
  value = value == 40 ? 41 : 40;
  stripe_width->setValue(value);
  for (auto _ : state) {
    value = value == 40 ? 41 : 40;
    stripe_width->setValue(value);
    editor.canvas().repaint();
  }
  if (!editor.canvas().showing()) {
    state.SkipWithError("the refresh failed");
  }
}

void BM_SliderToCanvasDefaultDesign(benchmark::State& state) {
  time_slider_to_canvas(state, [](render::DesignSettings&) {});
}

// A 2048 x 2048 background picture and a 512 x 512 stripe picture, both read again by
// every refresh (and decoded and scaled only the first time).
void BM_SliderToCanvasPictureDesign(benchmark::State& state) {
  time_slider_to_canvas(state, use_picture_design);
}

// Every picture at once: a 3000 x 2000 JPEG background, the 512 x 512 stripe picture, the
// 1024 x 1024 shape picture with alpha and the 1024 x 1024 dirt and wear textures.
void BM_SliderToCanvasLargeDesign(benchmark::State& state) {
  time_slider_to_canvas(
      state, [](render::DesignSettings& design) { use_large_design(design, bench_files().photo); });
}

// A 48-megapixel JPEG background. The goal is under 16 ms a step.
void BM_SliderToCanvasLargePhoto(benchmark::State& state) {
  time_slider_to_canvas(state, [](render::DesignSettings& design) {
    design.use_bg_image.set(true);
    design.bg_image_path = large_photo();
  });
}

// A large PNG background, unchanged while the slider moves: an uncompressed noisy one of
// 44 or 90 MB (argument: its side), or a 100-megapixel one. The goal is under 16 ms a
// step whatever the file's size. The file is left to age past the time the picture store
// waits before it trusts a file's identity, as a user's files have.
void BM_SliderToCanvasLargePng(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const std::string path = bench_files().folder + "/large_background.png";
  write_rgba_png(path, side, side, side < 10000);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  time_slider_to_canvas(state, [&](render::DesignSettings& design) {
    design.use_bg_image.set(true);
    design.bg_image_path = path;
  });
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  std::filesystem::remove(path);
}

BENCHMARK(BM_SliderToCanvasDefaultDesign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderToCanvasPictureDesign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderToCanvasLargeDesign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderToCanvasLargePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderToCanvasLargePng)
    ->ArgName("side")
    ->Arg(3390)
    ->Arg(4850)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zev::bench
