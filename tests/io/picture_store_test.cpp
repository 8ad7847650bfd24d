// The picture store: a file changed on disk in any way behaves at the next session
// exactly as it does for the plain reader, unchanged files are neither decoded nor
// scaled again (known from their identity), and what is kept stays within the limit.

#include "io/picture_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <variant>

#include "base/error.h"
#include "io/png_writer.h"
#include "platform/platform.h"
#include "render/pipeline.h"
#include "render/resample.h"
#include "render/scaled_picture.h"
#include "render/weight_tables.h"
#include "support/fake_pictures.h"
#include "support/picture_reader.h"
#include "support/scaling.h"
#include "support/temp_folder.h"

namespace zev::io {
namespace {

namespace fs = std::filesystem;
using render::Raster;
using render::Rgba;

// A picture of that size in which every pixel differs from its neighbours, so that a
// scaled result shows which picture it came from; opaque unless asked for alpha.
Raster gradient(int width, int height, unsigned seed, bool with_alpha = false) {
  Raster out(width, height, Rgba{});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.at(x, y) =
          Rgba{static_cast<std::uint8_t>(x * 13 + seed), static_cast<std::uint8_t>(y * 7),
               static_cast<std::uint8_t>((x * y + seed * 31) % 256),
               static_cast<std::uint8_t>(with_alpha ? 255 - x : 255)};
    }
  }
  return out;
}

// BMP keeps every byte of every pixel uncompressed: two pictures of one size make files
// of exactly the same length.
void save_bmp(const Raster& raster, const std::string& path) {
  QImage image(raster.width(), raster.height(), QImage::Format_ARGB32);
  for (int y = 0; y < raster.height(); ++y) {
    for (int x = 0; x < raster.width(); ++x) {
      const Rgba p = raster.at(x, y);
      image.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
    }
  }
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

// The picture through a fresh session of `store`, or the error message.
using Outcome = std::variant<Raster, std::string>;

Outcome through(const render::PictureSource& source, const std::string& path) {
  try {
    return source.read(path)->pixels;
  } catch (const Error& error) {
    return std::string(error.what());
  }
}

Outcome through_store(PictureStore& store, const std::string& path) {
  return through(PictureStore::Session(store), path);
}

// The same after a scaling to 5 x 4, which a kept scaled result could answer.
Outcome scaled_through(const render::PictureSource& source, const std::string& path) {
  try {
    return *render::read_scaled(source, path, 5, 4);
  } catch (const Error& error) {
    return std::string(error.what());
  }
}

Outcome scaled_through_store(PictureStore& store, const std::string& path) {
  return scaled_through(PictureStore::Session(store), path);
}

// 64 x 48 pixels under a limit that does not hold them twice over: a picture too large to
// keep whole.
constexpr int kTooLargeWidth = 64;
constexpr int kTooLargeHeight = 48;
constexpr std::size_t kTooLargeLimit = kTooLargeWidth * kTooLargeHeight * 4 + 4096;

// A store that trusts a file's identity at once; the tests let the clock move past a
// file's times before they change it (settle()), as every real edit is.
constexpr auto kAtOnce = std::chrono::nanoseconds(0);

PictureStore trusting_store(std::size_t limit = PictureStore::default_limit()) {
  return PictureStore(limit, kAtOnce);
}

// Lets the coarse clock of file times move on, so that a change made now has other times.
void settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

struct Change {
  const char* name;
  std::function<void(const std::string& path, const Raster& next)> apply;
  bool root_ignores = false;  // root reads a file whatever its permissions
};

const Change kChanges[] = {
    {"rewritten in place, same length, old time",
     [](const std::string& path, const Raster& next) {
       const auto before = fs::last_write_time(path);
       const auto length = fs::file_size(path);
       save_bmp(next, path);
       ASSERT_EQ(fs::file_size(path), length);
       fs::last_write_time(path, before);
     }},
    {"replaced by rename, same length, old time",
     [](const std::string& path, const Raster& next) {
       save_bmp(next, path + ".new.bmp");
       fs::last_write_time(path + ".new.bmp", fs::last_write_time(path));
       fs::rename(path + ".new.bmp", path);
     }},
    {"damaged in place",
     [](const std::string& path, const Raster&) {
       std::ofstream(path, std::ios::binary | std::ios::trunc) << "BMnot a picture any more";
     }},
    {"made unreadable",
     [](const std::string& path, const Raster&) { fs::permissions(path, fs::perms::none); }, true},
    {"deleted", [](const std::string& path, const Raster&) { fs::remove(path); }},
    {"turned into a directory",
     [](const std::string& path, const Raster&) {
       fs::remove(path);
       fs::create_directory(path);
     }},
};

// After each change, a new session gives what the plain reader gives: the new picture
// (scaled from the new pixels too), or the very same error message; for a picture kept
// whole and for one kept without its pixels.
TEST(PictureStore, ChangedFileBehavesAsWithoutAStore) {
  const Raster first = gradient(kTooLargeWidth, kTooLargeHeight, 1);
  const Raster next = gradient(kTooLargeWidth, kTooLargeHeight, 2);
  for (const std::size_t limit : {PictureStore::default_limit(), kTooLargeLimit}) {
    for (const Change& change : kChanges) {
      const bool whole = limit != kTooLargeLimit;
      SCOPED_TRACE(std::string(change.name) + (whole ? "" : ", kept without its pixels"));
      if (change.root_ignores && ::geteuid() == 0) {
        continue;
      }
      const test::TempFolder folder;
      const std::string path = folder.file("picture.bmp");
      save_bmp(first, path);
      PictureStore store = trusting_store(limit);
      ASSERT_TRUE(std::holds_alternative<Raster>(scaled_through_store(store, path)));
      ASSERT_EQ(PictureStore::Session(store).read(path)->pixels.empty(), !whole);
      ASSERT_EQ(store.decodes(), 1);
      settle();

      change.apply(path, next);

      const Outcome plain = through(PictureReader(), path);
      if (whole) {
        EXPECT_EQ(through_store(store, path), plain);
      }
      EXPECT_EQ(scaled_through_store(store, path), scaled_through(PictureReader(), path));
      if (const auto* pixels = std::get_if<Raster>(&plain)) {
        EXPECT_EQ(*pixels, next);
      }
    }
  }
}

// A file restored from a backup, its old bytes and times put back, shows its old picture
// again after it had changed.
TEST(PictureStore, FileRestoredFromABackupShowsAgain) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  const std::string backup = folder.file("backup.bmp");
  save_bmp(gradient(12, 9, 1), path);
  fs::copy_file(path, backup);
  fs::last_write_time(backup, fs::last_write_time(path));
  PictureStore store = trusting_store();
  ASSERT_EQ(through_store(store, path), Outcome(gradient(12, 9, 1)));
  settle();
  save_bmp(gradient(12, 9, 2), path);
  ASSERT_EQ(through_store(store, path), Outcome(gradient(12, 9, 2)));
  settle();
  fs::copy_file(backup, path, fs::copy_options::overwrite_existing);
  fs::last_write_time(path, fs::last_write_time(backup));
  EXPECT_EQ(through_store(store, path), Outcome(gradient(12, 9, 1)));
}

// A file is taken as unchanged from its identity only once its times are old enough to
// tell a later change: one written just now is decoded again at every session until then.
TEST(PictureStore, FileWithRecentTimesIsDecodedAgain) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(6, 6, 1), path);
  for (const auto settled : {kAtOnce, std::chrono::nanoseconds(std::chrono::hours(1))}) {
    PictureStore store(PictureStore::default_limit(), settled);
    for (int session = 0; session < 3; ++session) {
      EXPECT_EQ(through_store(store, path), Outcome(gradient(6, 6, 1)));
    }
    EXPECT_EQ(store.decodes(), settled == kAtOnce ? 1 : 3);
  }
}

// A file that comes back after a failure shows again: the failure left nothing stale.
TEST(PictureStore, FileRepairedAfterAFailureShows) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(6, 6, 1), path);
  PictureStore store = trusting_store();
  through_store(store, path);
  settle();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "damaged";
  EXPECT_TRUE(std::holds_alternative<std::string>(through_store(store, path)));
  settle();
  save_bmp(gradient(6, 6, 1), path);
  EXPECT_EQ(through_store(store, path), Outcome(gradient(6, 6, 1)));
}

// An unchanged file gives back the picture and the scaled results already made, across
// sessions; another size, another way of scaling or other rows are results of their own.
TEST(PictureStore, UnchangedFileIsNeitherDecodedNorScaledAgain) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.png");
  write_png(gradient(20, 10, 3), path);
  PictureStore store = trusting_store();
  const auto picture = PictureStore::Session(store).read(path);
  const auto scaled = render::read_scaled(PictureStore::Session(store), path, 7, 5);

  const PictureStore::Session later(store);
  EXPECT_EQ(later.read(path), picture);
  EXPECT_EQ(render::read_scaled(later, path, 7, 5), scaled);
  const auto other_size = render::read_scaled(later, path, 5, 7);
  const auto by_palette = render::read_scaled_palette_by_nearest(later, path, 7, 5);
  EXPECT_NE(other_size, scaled);
  EXPECT_NE(by_palette, scaled);
  EXPECT_EQ(*other_size, test::scale_lanczos(picture->pixels, 5, 7));
  EXPECT_EQ(*by_palette, test::scale_palette_by_nearest(*picture, 7, 5));
  EXPECT_EQ(store.decodes(), 1);

  // Rows of one size are results of their own too.
  const auto rows = [&](int first) {
    return render::read_scaled(later, path, [=](int, int) {
      return render::ScaleRequest{7, 5, render::Scaling::lanczos, render::RowWindow{first, 3}};
    });
  };
  const auto top = rows(0);
  const auto bottom = rows(2);
  EXPECT_EQ(rows(0), top);
  EXPECT_NE(bottom, top);
  render::WeightTables kernels;
  EXPECT_EQ(*bottom, render::scale_lanczos_rows(picture->pixels, 7, 5, render::RowWindow{2, 3},
                                                picture->opacity, kernels));
}

// Within one session a file is read once: a change during the session shows at the
// next one.
TEST(PictureStore, SessionReadsEachFileOnce) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(6, 6, 1), path);
  PictureStore store = trusting_store();
  const PictureStore::Session session(store);
  const auto picture = session.read(path);
  settle();
  save_bmp(gradient(6, 6, 2), path);
  EXPECT_EQ(session.read(path), picture);
  EXPECT_EQ(through_store(store, path), Outcome(gradient(6, 6, 2)));
}

// Renders through the store equal renders through the plain reader, also when one file
// serves as background, stripe, shape and both textures (one picture, many sizes) and
// when the second refresh takes everything from the store.
TEST(PictureStore, RendersEqualThoseOfThePlainReader) {
  const test::TempFolder folder;
  const std::string shared = folder.file("shared.png");
  const std::string stripe = folder.file("stripe.png");
  write_png(gradient(300, 200, 4, true), shared);
  write_png(gradient(50, 60, 5, true), stripe);
  render::DesignSettings design;
  design.use_bg_image.set(true);
  design.bg_image_path = shared;
  design.use_stripe_image.set(true);
  design.stripe_image_path = stripe;
  design.enable_image.set(true);
  design.shape_image_path = shared;
  design.apply_dirt_effect.set(true);
  design.dirt_intensity.set(60);
  design.texture_image_path = stripe;
  design.apply_wear_effect_var.set(true);
  design.wear_intensity.set(30);
  design.wear_texture_path = shared;

  const PictureReader reader;
  // The default limit keeps both pictures whole; the smaller one keeps the shared picture
  // without its pixels, so that its results come from decoding it again.
  for (const std::size_t limit : {PictureStore::default_limit(), std::size_t{300} << 10}) {
    PictureStore store = trusting_store(limit);
    for (int refresh = 0; refresh < 2; ++refresh) {
      const PictureStore::Session session(store);
      for (int columns = 1; columns <= 3; ++columns) {
        SCOPED_TRACE("limit " + std::to_string(limit) + ", refresh " + std::to_string(refresh) +
                     ", columns " + std::to_string(columns));
        EXPECT_EQ(render::create_image_with_effects({design, session}, columns),
                  render::create_image_with_effects({design, reader}, columns));
      }
    }
    EXPECT_EQ(PictureStore::Session(store).read(shared)->pixels.empty(),
              limit != PictureStore::default_limit());
  }
}

// The pictures that one session decodes share its budget: the one that goes over is
// refused, named; a later session that finds the others kept decodes only that one.
TEST(PictureStore, PicturesOfASessionShareOneBudget) {
  const test::TempFolder folder;
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 3; ++i) {
    paths.push_back(folder.file("slot" + std::to_string(i) + ".bmp"));
    save_bmp(gradient(40, 30, i), paths.back());
  }
  constexpr qint64 kOne = 40 * 30 * 4;
  PictureStore store = trusting_store();
  {
    const PictureStore::Session session(store, 2 * kOne + kOne / 2);
    session.read(paths[0]);
    session.read(paths[1]);
    try {
      session.read(paths[2]);
      ADD_FAILURE() << "the third picture went over the budget and was decoded";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find("slot2.bmp"), std::string::npos) << error.what();
    }
  }
  const PictureStore::Session later(store, 2 * kOne + kOne / 2);
  for (const std::string& path : paths) {
    EXPECT_FALSE(later.read(path)->pixels.empty()) << path;
  }
  EXPECT_EQ(store.decodes(), 3);
}

// The limit is a share of the machine's memory within its floor and cap.
TEST(PictureStore, DefaultLimitLiesBetweenItsFloorAndCap) {
  EXPECT_GE(PictureStore::default_limit(), PictureStore::kMinLimit);
  EXPECT_LE(PictureStore::default_limit(), PictureStore::kMaxLimit);
  const std::uint64_t memory = platform::physical_memory();
  ASSERT_GT(memory, 0U);
  EXPECT_EQ(
      PictureStore::default_limit(),
      std::clamp<std::uint64_t>(memory / 4, PictureStore::kMinLimit, PictureStore::kMaxLimit));
}

// Least recently used pictures go first, and what is kept never exceeds the limit.
TEST(PictureStore, KeepsWithinTheLimitDroppingTheLeastRecentlyUsed) {
  const test::TempFolder folder;
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 4; ++i) {
    paths.push_back(folder.file("p" + std::to_string(i) + ".bmp"));
    save_bmp(gradient(32, 32, i), paths.back());
  }
  // Room for two pictures, not three.
  const std::size_t one = 32 * 32 * 4;
  PictureStore store = trusting_store(2 * one + one / 2);
  const auto p0 = PictureStore::Session(store).read(paths[0]);
  const auto p1 = PictureStore::Session(store).read(paths[1]);
  EXPECT_EQ(PictureStore::Session(store).read(paths[0]), p0);  // p1 is now the least recent
  PictureStore::Session(store).read(paths[2]);
  EXPECT_LE(store.held_bytes(), 2 * one + one / 2);
  EXPECT_EQ(PictureStore::Session(store).read(paths[0]), p0);
  const auto p1_again = PictureStore::Session(store).read(paths[1]);
  EXPECT_NE(p1_again, p1);
  EXPECT_EQ(p1_again->pixels, p1->pixels);

  // Scaled results count towards the limit as well.
  render::read_scaled(PictureStore::Session(store), paths[3], 40, 40);
  EXPECT_LE(store.held_bytes(), 2 * one + one / 2);
}

// A picture too large to keep whole is kept without its pixels: the store holds its
// identity and its scaled results, so a later session with the file unchanged
// gets the same picture and the same results without a decode; a result not kept is made
// from the picture decoded again and equals the plain reader's.
TEST(PictureStore, TooLargePictureKeepsItsScaledResultsWithoutItsPixels) {
  const test::TempFolder folder;
  const std::string path = folder.file("large.bmp");
  save_bmp(gradient(kTooLargeWidth, kTooLargeHeight, 1, true), path);
  const render::Picture plain = *PictureReader().read(path);
  {
    PictureStore store = trusting_store(kTooLargeLimit);
    const PictureStore::Session first(store);
    const auto picture = first.read(path);
    EXPECT_TRUE(picture->pixels.empty());
    EXPECT_EQ(picture->width(), kTooLargeWidth);
    EXPECT_EQ(picture->height(), kTooLargeHeight);
    const auto scaled = render::read_scaled(first, path, 8, 6);
    EXPECT_EQ(*scaled, test::scale_lanczos(plain.pixels, 8, 6));
    EXPECT_EQ(store.held_bytes(), std::size_t{8 * 6 * 4});

    const PictureStore::Session later(store);
    EXPECT_EQ(later.read(path), picture);
    EXPECT_EQ(render::read_scaled(later, path, 8, 6), scaled);
    EXPECT_EQ(*render::read_scaled(later, path, 5, 7), test::scale_lanczos(plain.pixels, 5, 7));
    EXPECT_EQ(*render::read_scaled_palette_by_nearest(later, path, 7, 5),
              test::scale_palette_by_nearest(plain, 7, 5));
    EXPECT_LE(store.held_bytes(), kTooLargeLimit);
  }
}

// Within a session, a picture kept without its pixels shows the content that the session
// recognised, or is refused when the file changed since.
TEST(PictureStore, PictureWithoutPixelsIsRefusedWhenItsFileChangedInItsSession) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(kTooLargeWidth, kTooLargeHeight, 1), path);
  PictureStore store = trusting_store(kTooLargeLimit);
  scaled_through_store(store, path);
  const PictureStore::Session session(store);
  session.read(path);
  settle();
  save_bmp(gradient(kTooLargeWidth, kTooLargeHeight, 2), path);
  try {
    render::read_scaled(session, path, 7, 3);
    ADD_FAILURE() << "a changed file was decoded into the session's picture";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("changed"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zev::io
