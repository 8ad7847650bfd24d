// zev-bench: generates its picture files, runs the benchmarks and closes with one line
// per speed goal. Goals are judged on CPU time per iteration, the fastest repetition,
// which a machine shared with other work disturbs least. On a busy machine run
//   zev-bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// so that a benchmark and its partner see the same load.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <sstream>
#include <string>

#include "bench_files.h"
#include "io/picture_store.h"

namespace {

// Keeps the fastest CPU time per iteration of every benchmark (over its repetitions)
// while printing as usual.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 ||
          (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")) {
        continue;
      }
      const double ms =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      const std::string name = name_of(run);
      keep_fastest(ms_, name, ms);
      keep_fastest(
          real_ms_, name,
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3);
      if (const auto held = run.counters.find("held_MB"); held != run.counters.end()) {
        held_mb_[run.run_name.function_name] = held->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const double* ms(const std::string& name) const { return find(ms_, name); }
  // Wall-clock time, for what a person waits for.
  const double* real_ms(const std::string& name) const { return find(real_ms_, name); }
  const double* held_mb(const std::string& name) const { return find(held_mb_, name); }

 private:
  // The benchmark and its arguments, without how it is timed ("/real_time").
  static std::string name_of(const Run& run) {
    const std::string& args = run.run_name.args;
    return run.run_name.function_name + (args.empty() ? "" : "/" + args);
  }
  static void keep_fastest(std::map<std::string, double>& figures, const std::string& name,
                           double ms) {
    const auto [it, inserted] = figures.emplace(name, ms);
    if (!inserted && ms < it->second) {
      it->second = ms;
    }
  }
  static const double* find(const std::map<std::string, double>& figures, const std::string& name) {
    const auto it = figures.find(name);
    return it == figures.end() ? nullptr : &it->second;
  }

  std::map<std::string, double> ms_;
  std::map<std::string, double> real_ms_;
  std::map<std::string, double> held_mb_;
};

void print_goal(const std::string& what, bool met, const std::string& figures) {
  std::printf("%-4s %s: %s\n", met ? "met" : "MISS", what.c_str(), figures.c_str());
}

std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[200];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// The picture store: before (plain reader) and after, side by side.
void print_store_goals(const GoalReporter& r) {
  std::printf("\nGoals of the picture store (before: every picture decoded at every use):\n");
  if (const double* s = r.ms("BM_DefaultDesignStored"), *d = r.ms("BM_DefaultDesign"); s && d) {
    print_goal("default design no slower through the store (10 % noise allowed)", *s <= 1.1 * *d,
               format("%.3f ms, before %.3f ms", *s, *d));
  }
  if (const double* s = r.ms("BM_PictureDesignStored"), *d = r.ms("BM_PictureDesign"); s && d) {
    std::printf("     picture design, files unchanged: %.2f ms, before %.1f ms\n", *s, *d);
  }
  if (const double* s = r.ms("BM_LargeDesignStored"), *d = r.ms("BM_LargeDesignUncached"); s && d) {
    std::printf("     large design, files unchanged: %.2f ms, before %.1f ms\n", *s, *d);
  }
  if (const double* f = r.ms("BM_LargeDesignFilesRead")) {
    std::printf(
        "     large design, reading and comparing its files once per refresh: %.2f ms"
        " (at every use they would be read 3 to 6 times each)\n",
        *f);
  }
  // Judged on CPU time like every goal here: on a busy machine the wall clock mostly
  // measures the other work. The wall clock is shown beside it.
  for (const char* name : {"BM_SliderToCanvasPictureDesign", "BM_SliderToCanvasLargeDesign",
                           "BM_SliderToCanvasLargePhoto"}) {
    if (const double* t = r.ms(name), *wall = r.real_ms(name); t && wall) {
      print_goal((std::string(name + 3) + " under 16 ms").c_str(), *t < 16,
                 format("%.2f ms (wall clock %.1f ms)", *t, *wall));
    }
  }
  const std::string changed = "BM_LargeDesignBackgroundChanged";
  const std::string decode = "BM_LargeBackgroundDecodeOnce";
  const std::string scale = "BM_LargeBackgroundScaleOnly";
  if (const double* c = r.ms(changed), *d = r.ms(decode); c && d) {
    print_goal("refresh after the background changed within 1.2 x decoding it once", *c <= 1.2 * *d,
               format("%.1f ms / %.1f ms = %.2f", *c, *d, *c / *d));
  }
  if (const double* c = r.ms(changed), *d = r.ms(decode), *s = r.ms(scale); c && d && s) {
    std::printf(
        "     of which decoding %.1f ms, scaling the new background to 256 x 256 %.1f ms,"
        " the rest (reading the files, the renders) %.1f ms\n",
        *d, *s, *c - *d - *s);
  }
  const double limit_mb = static_cast<double>(zev::io::PictureStore::default_limit()) / (1 << 20);
  if (const double* held = r.held_mb("BM_LargePhotoStored")) {
    print_goal(format("48-megapixel background kept within the store's %.0f MB limit", limit_mb),
               *held <= limit_mb, format("%.1f MB held", *held));
  }
  if (const double* held = r.held_mb("BM_StoreLimitHolds")) {
    print_goal(format("store within its %.0f MB limit over many pictures", limit_mb),
               *held <= limit_mb, format("at most %.1f MB held", *held));
  }
}

// Pillow's figures on the same files: decoding with conversion to RGBA, and decoding with
// a Lanczos scale to 256 x 256, per file name. Empty when Debian's Python 3 with Pillow
// is not there.
struct PillowFigures {
  double decode_ms = 0;
  double lanczos_ms = 0;
  double load_ms = 0;  // decoding alone, in the file's own pixel format
};
std::map<std::string, PillowFigures> time_pillow(const zev::bench::BenchFiles& files) {
  const std::string command = std::string("/usr/bin/python3 '") + ZEV_PILLOW_SCRIPT + "' jpeg='" +
                              files.photo + "' png='" + files.rgba_png + "'";
  std::map<std::string, PillowFigures> figures;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) {
    return figures;
  }
  char line[256];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::istringstream words(line);
    std::string name;
    PillowFigures f;
    if (words >> name >> f.decode_ms >> f.lanczos_ms >> f.load_ms) {
      figures[name] = f;
    }
  }
  ::pclose(out);
  return figures;
}

// Decoding and the refresh after a changed picture, against Pillow in the same run.
void print_pillow_goals(const GoalReporter& r, const std::map<std::string, PillowFigures>& pillow) {
  std::printf("\nGoals against Pillow on the same files (CPU time, fastest run):\n");
  if (pillow.size() < 2) {
    std::printf("     Pillow (python3-pil) did not run: no comparison\n");
    return;
  }
  const struct {
    const char* file;
    const char* key;
    const char* decode;
    const char* changed;
    double refresh_ratio;
  } rows[] = {
      {"3000 x 2000 JPEG", "jpeg", "BM_LargeBackgroundDecodeOnce",
       "BM_LargeDesignBackgroundChanged", 0.6},
      {"2048 x 2048 RGBA PNG", "png", "BM_RgbaPngDecodeOnce", "BM_RgbaPngBackgroundChanged", 0.7},
  };
  for (const auto& row : rows) {
    const PillowFigures& p = pillow.at(row.key);
    // Judged against the faster of Pillow's decoding with conversion and its decoding
    // alone: its conversion of a freshly decoded picture is at times slower than both
    // together should be.
    if (const double* d = r.ms(row.decode)) {
      const double pillow_ms = std::min(p.decode_ms, p.load_ms);
      print_goal(
          (std::string("decoding the ") + row.file + " within 1.0 x Pillow's decode and RGBA")
              .c_str(),
          *d <= pillow_ms, format("%.1f ms / %.1f ms = %.2f", *d, pillow_ms, *d / pillow_ms));
      std::printf("     Pillow: decode and RGBA %.1f ms, decode alone %.1f ms\n", p.decode_ms,
                  p.load_ms);
    }
    if (const double* c = r.ms(row.changed)) {
      print_goal((std::string("refresh after the ") + row.file + " changed within " +
                  format("%.1f", row.refresh_ratio) + " x Pillow's decode and Lanczos to 256 x 256")
                     .c_str(),
                 *c <= row.refresh_ratio * p.lanczos_ms,
                 format("%.1f ms / %.1f ms = %.2f", *c, p.lanczos_ms, *c / p.lanczos_ms));
    }
  }
}

void print_goals(const GoalReporter& r) {
  std::printf("\nGoals (CPU time per refresh of three renders):\n");
  if (const double* d = r.ms("BM_DefaultDesign")) {
    print_goal("default design under 0.2 ms", *d < 0.2, format("%.3f ms", *d));
  }
  if (const double* p = r.ms("BM_PictureDesign"), *d = r.ms("BM_PictureDecodeOnly"); p && d) {
    print_goal("picture design within 1.25 x its decoding", *p <= 1.25 * *d,
               format("%.1f ms / %.1f ms = %.2f", *p, *d, *p / *d));
  }
  if (const double* s = r.ms("BM_StarDesign"), *d = r.ms("BM_DefaultDesign"); s && d) {
    print_goal("8-point star adds under 0.1 ms", *s - *d < 0.1,
               format("%.3f ms - %.3f ms = %.3f ms", *s, *d, *s - *d));
  }
  if (const double* p = r.ms("BM_ShapePictureDesign"), *d = r.ms("BM_ShapePictureDecodeOnly");
      p && d) {
    print_goal("shape picture within 1.25 x its decoding", *p <= 1.25 * *d,
               format("%.1f ms / %.1f ms = %.2f", *p, *d, *p / *d));
  }
  // The effects on textures already read and scaled, timed on their own where that
  // benchmark is present; otherwise what the weathered design adds to reading and
  // scaling its textures and to the base images (a small difference of large, noisy
  // figures).
  if (const double* e = r.ms("BM_WeatheringEffects")) {
    print_goal("weathering effects alone under 2 ms", *e < 2.0, format("%.3f ms", *e));
  } else if (const double* w = r.ms("BM_WeatheredDesign"), *s = r.ms("BM_WeatheredScaleOnly"),
             *d = r.ms("BM_DefaultDesign");
             w && s && d) {
    const double effects = *w - *s - *d;
    print_goal("weathering effects alone under 2 ms", effects < 2.0,
               format("%.2f ms - %.2f ms (read and scale) - %.3f ms (base)", *w, *s, *d) +
                   format(" = %.3f ms", effects));
  }
  if (const double* s = r.ms("BM_WeatheredScaleOnly"), *d = r.ms("BM_WeatheredDecodeOnly");
      s && d) {
    std::printf("     texture scaling: %.1f ms read and scale - %.1f ms read = %.1f ms\n", *s, *d,
                *s - *d);
  }
  print_store_goals(r);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  try {
    const auto& files = zev::bench::bench_files();
    std::printf("Benchmark pictures in %s\n", files.folder.c_str());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto pillow = time_pillow(files);
    print_goals(reporter);
    print_pillow_goals(reporter, pillow);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zev-bench: %s\n", error.what());
    zev::bench::remove_bench_files();
    return 1;
  }
  zev::bench::remove_bench_files();
  benchmark::Shutdown();
  return 0;
}
