// The picture store: a file changed on disk in any way behaves at the next session
// exactly as it does for the plain reader, unchanged files are neither decoded nor
// scaled again, and what is kept stays within the memory limit.

#include "io/picture_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>

#include "base/error.h"
#include "io/picture_reader.h"
#include "io/png_writer.h"
#include "render/pipeline.h"
#include "render/resample.h"
#include "render/scaled_picture.h"
#include "render/weight_tables.h"
#include "support/fake_pictures.h"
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
    {"replaced by rename",
     [](const std::string& path, const Raster& next) {
       save_bmp(next, path + ".new.bmp");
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
// (scaled from the new pixels too), or the very same error message; whether the store
// kept the file's bytes or, as for a large file, only their digest.
TEST(PictureStore, ChangedFileBehavesAsWithoutAStore) {
  const Raster first = gradient(12, 9, 1);
  const Raster next = gradient(12, 9, 2);
  for (const qint64 digest_above : {PictureStore::kDefaultLargeFile, qint64{0}}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.name) + (digest_above == 0 ? ", kept by digest" : ""));
      if (change.root_ignores && ::geteuid() == 0) {
        continue;
      }
      const test::TempFolder folder;
      const std::string path = folder.file("picture.bmp");
      save_bmp(first, path);
      PictureStore store(PictureStore::kDefaultLimit, digest_above);
      ASSERT_EQ(std::get<Raster>(through_store(store, path)), first);
      ASSERT_TRUE(std::holds_alternative<Raster>(scaled_through_store(store, path)));

      change.apply(path, next);

      const Outcome plain = through(PictureReader(), path);
      EXPECT_EQ(through_store(store, path), plain);
      if (const auto* pixels = std::get_if<Raster>(&plain)) {
        EXPECT_EQ(*pixels, next);
        EXPECT_EQ(std::get<Raster>(scaled_through_store(store, path)),
                  test::scale_lanczos(next, 5, 4));
      } else {
        EXPECT_TRUE(std::holds_alternative<std::string>(scaled_through_store(store, path)));
      }
    }
  }
}

// A file larger than the threshold is kept as its digest, not its bytes, and an unchanged
// one is still recognised: the same picture, not decoded again. A change to its last
// byte, past the first piece that a digest reads, shows. A file of exactly the threshold
// keeps its bytes.
TEST(PictureStore, LargeFileIsRecognisedByItsDigest) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(700, 500, 1), path);
  const auto file_bytes = static_cast<qint64>(fs::file_size(path));
  ASSERT_GT(file_bytes, qint64{1} << 20);
  const std::size_t pixels = 700 * 500 * 4;
  for (const qint64 digest_above : {file_bytes - 1, file_bytes}) {
    SCOPED_TRACE("digest above " + std::to_string(digest_above) + " bytes");
    PictureStore store(PictureStore::kDefaultLimit, digest_above);
    const auto picture = PictureStore::Session(store).read(path);
    if (digest_above < file_bytes) {
      EXPECT_LT(store.held_bytes(), pixels + 100);
    } else {
      EXPECT_EQ(store.held_bytes(), pixels + static_cast<std::size_t>(file_bytes));
    }
    EXPECT_EQ(PictureStore::Session(store).read(path), picture);

    const auto before = fs::last_write_time(path);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(file_bytes - 1);
    file.put('\x5a');
    file.close();
    fs::last_write_time(path, before);
    const auto changed = PictureStore::Session(store).read(path);
    EXPECT_NE(changed->pixels, picture->pixels);
    EXPECT_EQ(changed->pixels, PictureReader().read(path)->pixels);
    save_bmp(gradient(700, 500, 1), path);
  }
}

// A store of one session (zev-render's) keeps no digest of a large file: no later session
// can take its picture for the file's, which is decoded again.
TEST(PictureStore, StoreOfOneSessionNeverReusesALargeFileLater) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(40, 30, 1), path);
  PictureStore store(PictureStore::kDefaultLimit, 100, PictureStore::Sessions::one);
  const PictureStore::Session session(store);
  const auto picture = session.read(path);
  EXPECT_EQ(session.read(path), picture);
  const auto later = PictureStore::Session(store).read(path);
  EXPECT_NE(later, picture);
  EXPECT_EQ(later->pixels, picture->pixels);
}

// A file that comes back after a failure shows again: the failure left nothing stale.
TEST(PictureStore, FileRepairedAfterAFailureShows) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  save_bmp(gradient(6, 6, 1), path);
  PictureStore store;
  through_store(store, path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "damaged";
  EXPECT_TRUE(std::holds_alternative<std::string>(through_store(store, path)));
  save_bmp(gradient(6, 6, 1), path);
  EXPECT_EQ(through_store(store, path), Outcome(gradient(6, 6, 1)));
}

// Unchanged bytes give back the picture and the scaled results already made, across
// sessions; another size, another way of scaling or other rows are results of their own.
TEST(PictureStore, UnchangedFileIsNeitherDecodedNorScaledAgain) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.png");
  write_png(gradient(20, 10, 3), path);
  PictureStore store;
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
  PictureStore store;
  const PictureStore::Session session(store);
  const auto picture = session.read(path);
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
  for (const std::size_t limit : {PictureStore::kDefaultLimit, std::size_t{300} << 10}) {
    PictureStore store(limit);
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
              limit != PictureStore::kDefaultLimit);
  }
}

// Least recently used pictures go first, and the kept bytes never exceed the limit.
TEST(PictureStore, KeepsWithinTheLimitDroppingTheLeastRecentlyUsed) {
  const test::TempFolder folder;
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 4; ++i) {
    paths.push_back(folder.file("p" + std::to_string(i) + ".bmp"));
    save_bmp(gradient(32, 32, i), paths.back());
  }
  // Room for two pictures (pixels and file bytes), not three.
  const std::size_t one = 32 * 32 * 4 + fs::file_size(paths[0]);
  PictureStore store(2 * one + one / 2);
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

// 64 x 48 pixels in a BMP of a little more bytes, under a limit that holds the bytes but
// not the bytes and the pixels twice over: a picture too large to keep whole.
constexpr int kTooLargeWidth = 64;
constexpr int kTooLargeHeight = 48;
constexpr std::size_t kTooLargeLimit = kTooLargeWidth * kTooLargeHeight * 4 + 4096;

// A picture too large to keep whole is kept without its pixels: the store holds its bytes
// (or their digest) and its scaled results, so a later session with the file unchanged
// gets the same picture and the same results without a decode; a result not kept is made
// from the picture decoded again and equals the plain reader's.
TEST(PictureStore, TooLargePictureKeepsItsScaledResultsWithoutItsPixels) {
  const test::TempFolder folder;
  const std::string path = folder.file("large.bmp");
  save_bmp(gradient(kTooLargeWidth, kTooLargeHeight, 1, true), path);
  const render::Picture plain = *PictureReader().read(path);
  const std::size_t whole_bytes = fs::file_size(path) + plain.pixels.pixels().size() * 4;
  for (const qint64 digest_above : {PictureStore::kDefaultLargeFile, qint64{0}}) {
    SCOPED_TRACE(digest_above == 0 ? "kept by digest" : "kept by bytes");
    PictureStore store(kTooLargeLimit, digest_above);
    const PictureStore::Session first(store);
    const auto picture = first.read(path);
    EXPECT_TRUE(picture->pixels.empty());
    EXPECT_EQ(picture->width(), kTooLargeWidth);
    EXPECT_EQ(picture->height(), kTooLargeHeight);
    const auto scaled = render::read_scaled(first, path, 8, 6);
    EXPECT_EQ(*scaled, test::scale_lanczos(plain.pixels, 8, 6));
    EXPECT_LT(store.held_bytes(), whole_bytes - plain.pixels.pixels().size() * 4 + 8 * 6 * 4 + 1);

    const PictureStore::Session later(store);
    EXPECT_EQ(later.read(path), picture);
    EXPECT_EQ(render::read_scaled(later, path, 8, 6), scaled);
    EXPECT_EQ(*render::read_scaled(later, path, 5, 7), test::scale_lanczos(plain.pixels, 5, 7));
    EXPECT_EQ(*render::read_scaled_palette_by_nearest(later, path, 7, 5),
              test::scale_palette_by_nearest(plain, 7, 5));
    EXPECT_LE(store.held_bytes(), kTooLargeLimit);
  }
}

// After each change, the scaled result of a picture kept without its pixels is that of
// the file's new content, or the plain reader's very error.
TEST(PictureStore, ChangedTooLargePictureBehavesAsWithoutAStore) {
  const Raster first = gradient(kTooLargeWidth, kTooLargeHeight, 1);
  const Raster next = gradient(kTooLargeWidth, kTooLargeHeight, 2);
  for (const qint64 digest_above : {PictureStore::kDefaultLargeFile, qint64{0}}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(std::string(change.name) + (digest_above == 0 ? ", kept by digest" : ""));
      if (change.root_ignores && ::geteuid() == 0) {
        continue;
      }
      const test::TempFolder folder;
      const std::string path = folder.file("picture.bmp");
      save_bmp(first, path);
      PictureStore store(kTooLargeLimit, digest_above);
      ASSERT_EQ(std::get<Raster>(scaled_through_store(store, path)),
                test::scale_lanczos(first, 5, 4));
      ASSERT_TRUE(PictureStore::Session(store).read(path)->pixels.empty());

      change.apply(path, next);
      EXPECT_EQ(scaled_through_store(store, path), scaled_through(PictureReader(), path));
    }
  }
}

// Within a session, a picture kept without its pixels shows the content that the session
// recognised: decoded again from the kept bytes, or refused when the file no longer
// matches the kept digest.
TEST(PictureStore, PictureWithoutPixelsIsDecodedFromTheContentItsSessionRead) {
  const test::TempFolder folder;
  const std::string path = folder.file("picture.bmp");
  const Raster first = gradient(kTooLargeWidth, kTooLargeHeight, 1);
  for (const qint64 digest_above : {PictureStore::kDefaultLargeFile, qint64{0}}) {
    SCOPED_TRACE(digest_above == 0 ? "kept by digest" : "kept by bytes");
    save_bmp(first, path);
    PictureStore store(kTooLargeLimit, digest_above);
    scaled_through_store(store, path);
    const PictureStore::Session session(store);
    session.read(path);
    save_bmp(gradient(kTooLargeWidth, kTooLargeHeight, 2), path);
    const Outcome outcome = [&]() -> Outcome {
      try {
        return *render::read_scaled(session, path, 7, 3);
      } catch (const Error& error) {
        return std::string(error.what());
      }
    }();
    if (digest_above == 0) {
      EXPECT_NE(std::get<std::string>(outcome).find("changed"), std::string::npos);
    } else {
      EXPECT_EQ(std::get<Raster>(outcome), test::scale_lanczos(first, 7, 3));
    }
  }
}

}  // namespace
}  // namespace zev::io
