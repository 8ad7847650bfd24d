// Design files: each key sets the design setting of that name, within the ranges of its
// control, and missing keys keep their defaults; a written file reads back as the same
// design, with picture paths kept relative to the file's folder where they lie in it.

#include "io/design_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/temp_folder.h"

namespace zev::test {
namespace {

using render::DesignSettings;

// Cases that go through this helper share the bare name "design.json", which the refusal test
// looks for in the message. A bare name puts the design in the working folder, so a relative
// picture path given here would come back joined to that folder; the cases use absolute, null or
// empty paths instead.
DesignSettings parse(const char* json) {
  return io::parse_design(json, "design.json");
}

TEST(DesignFile, MissingKeysKeepTheirDefaults) {
  const DesignSettings design = parse(R"({"stripe_width": 20, "bg_color": "#123456"})");
  const DesignSettings defaults;
  EXPECT_EQ(design.stripe_width.get(), 20);
  EXPECT_EQ(design.bg_color, "#123456");
  // Each table entry holds a pointer to a member, so `.*setting.field` picks the same field from
  // both designs. Walking the tables covers a setting added to them without a change here; the two
  // keys given in the JSON are skipped and were checked above.
  for (const auto& setting : render::int_settings) {
    if (setting.name != "stripe_width") {
      EXPECT_EQ((design.*setting.field).get(), (defaults.*setting.field).get()) << setting.name;
    }
  }
  for (const auto& setting : render::bool_settings) {
    EXPECT_EQ((design.*setting.field).get(), (defaults.*setting.field).get()) << setting.name;
  }
  for (const auto& setting : render::colour_settings) {
    if (setting.name != "bg_color") {
      EXPECT_EQ(design.*setting.field, defaults.*setting.field) << setting.name;
    }
  }
  // Paths are compared with "" and not with `defaults`, which also pins that an unset picture is
  // an empty path.
  for (const auto& setting : render::image_path_settings) {
    EXPECT_EQ(design.*setting.field, "") << setting.name;
  }
  EXPECT_EQ(design.shape_type.get(), "No Shape");
}

TEST(DesignFile, EachKindOfValueIsRead) {
  // A predicate per case lets settings of different types share one table. Numbers such as 0 and
  // 260 must arrive unchanged, and colours keep their letter case. Both null and "" mean no
  // picture: an empty path must not be joined to the design's folder as a relative one would be.
  const struct {
    const char* json;
    std::function<bool(const DesignSettings&)> holds;
  } cases[] = {
      {R"({"stripe_height": 0})", [](auto& d) { return d.stripe_height.get() == 0; }},
      {R"({"stripe_height": 260})", [](auto& d) { return d.stripe_height.get() == 260; }},
      {R"({"shape_size": 10})", [](auto& d) { return d.shape_size.get() == 10; }},
      {R"({"shape_size": 55})", [](auto& d) { return d.shape_size.get() == 55; }},
      {R"({"dirt_intensity": 100})", [](auto& d) { return d.dirt_intensity.get() == 100; }},
      {R"({"retain_aspect_ratio": false})", [](auto& d) { return !d.retain_aspect_ratio.get(); }},
      {R"({"apply_wear_effect_var": true})", [](auto& d) { return d.apply_wear_effect_var.get(); }},
      {R"({"shape_color": "#a0b1C2"})", [](auto& d) { return d.shape_color == "#a0b1C2"; }},
      {R"({"shape_type": "Diamond"})", [](auto& d) { return d.shape_type.get() == "Diamond"; }},
      {R"({"bg_image_path": "/pics/bg.png"})",
       [](auto& d) { return d.bg_image_path == "/pics/bg.png"; }},
      {R"({"wear_texture_path": null})", [](auto& d) { return d.wear_texture_path.empty(); }},
      {R"({"shape_image_path": ""})", [](auto& d) { return d.shape_image_path.empty(); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.holds(parse(c.json))) << c.json;
  }
}

TEST(DesignFile, AcceptsEveryShapeName) {
  for (const auto name : render::shape_options) {
    // The raw string ends at the first `)"`, so it contributes `{"shape_type": "` with the value's
    // opening quote, and the last piece closes it: `{"shape_type": "Diamond"}`. Names go in
    // unescaped, so one holding a quote or backslash would need escaping here.
    const std::string json = R"({"shape_type": ")" + std::string(name) + "\"}";
    EXPECT_EQ(parse(json.c_str()).shape_type.get(), name);
  }
}

TEST(DesignFile, RefusalNamesFileAndKey) {
  try {
    // 11 is one past the upper end of the range, and the message must state that range as well as
    // the key.
    parse(R"({"stripe_border_size": 11})");
    // Reached only when nothing was thrown; without it a value wrongly accepted would let the test
    // pass with no check made.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("design.json"), std::string::npos) << message;
    EXPECT_NE(message.find("stripe_border_size"), std::string::npos) << message;
    EXPECT_NE(message.find("0 to 10"), std::string::npos) << message;
  }
}

// Whether every byte of `message` is printable or part of a UTF-8 character: no line
// break, no NUL, no other control character.
bool one_clean_line(const std::string& message) {
  for (const char c : message) {
    // Where plain char is signed, the bytes of a UTF-8 character are negative and would count as
    // below 0x20: 0xC3, the first byte of "é", would be -61.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

// Keys, values and file names holding control characters are quoted with escapes: the
// message stays one line and holds them whole. A picture path with a NUL, which no file
// name can hold, is refused rather than cut short at the NUL.
TEST(DesignFile, RefusalsQuoteControlCharactersAsEscapes) {
  const struct {
    std::string json;
    // A std::string, since one name holds a real NUL: it is built with its length of 13 because a
    // plain literal would end after "de".
    std::string file_name;
    // Fragments that must all occur in the message, in any order. They are raw strings too, so
    // `\x00` here means four printable characters.
    std::vector<std::string> shown;
  } cases[] = {
      {R"({"stripe_width\u0000": 40})", "design.json", {R"("stripe_width\x00")", "no design"}},
      {R"({"x\ny\u001b": 1})", "design.json", {R"("x\ny\x1B")"}},
      {R"({"bg_color": "#12\n456"})", "design.json", {R"("#12\n456")"}},
      {R"({"bg_image_path": "pic.png\u0000.jpg"})",
       "design.json",
       {R"("bg_image_path")", "NUL", R"("pic.png\x00.jpg")"}},
      {R"({"stripe_width": 99})", "two\nlines\r.json", {R"("two\nlines\r.json")", "0 to 86"}},
      {"{", std::string("de\0sign\\.json", 13), {R"("de\x00sign\.json")", "not JSON"}},
  };
  for (const auto& c : cases) {
    // The message alone may not tell which case failed, so the JSON is attached to each failure in
    // this round.
    SCOPED_TRACE(c.json);
    try {
      io::parse_design(QByteArray::fromStdString(c.json), c.file_name);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_TRUE(one_clean_line(message)) << message;
      for (const std::string& part : c.shown) {
        EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
      }
    }
  }
}

// A design with every setting away from its default.
DesignSettings every_setting_changed() {
  DesignSettings d;
  d.stripe_height.set(0);
  d.stripe_width.set(86);
  d.stripe_color = "#a0B1c2";
  // The colours mix upper and lower case so that a reader or writer that normalised them would
  // fail the comparison.
  d.stripe_border_color = "#FFFFFF";
  d.stripe_border_size.set(10);
  d.stripe_image_path = "/designs/stripe.png";
  d.use_stripe_image.set(true);
  d.shape_type.set("7-Point Star");
  d.shape_size.set(10);
  d.shape_color = "#abcdef";
  d.shape_border_color = "#0a0B0c";
  d.shape_border_size.set(0);
  d.bg_color = "#000000";
  d.use_transparent_bg.set(true);
  d.bg_image_path = "/designs/pics/deep/bg.jpg";
  d.use_bg_image.set(true);
  d.dirt_intensity.set(100);
  d.texture_image_path = "/elsewhere/dirt.png";
  d.apply_dirt_effect.set(true);
  d.wear_intensity.set(1);
  // Quotes and a backslash need JSON escapes and "é" takes two bytes, so this path tests the
  // writer's escaping and encoding together.
  d.wear_texture_path = "/designs/wear \"1\" \\ é.png";
  d.apply_wear_effect_var.set(true);
  // Begins with the characters "/designs" but lies outside that folder; a plain prefix comparison
  // would wrongly store it as relative.
  d.shape_image_path = "/designs-2/shape.png";
  d.retain_aspect_ratio.set(false);
  d.enable_image.set(true);
  return d;
}

TEST(DesignFile, WrittenDesignReadsBackFieldForField) {
  DesignSettings only_pictures;
  // No picture is created at this path: writing and reading a design must work on the path alone.
  only_pictures.stripe_image_path = "/designs/missing/never-there.png";
  only_pictures.bg_image_path = "/bg.png";
  DesignSettings diamond;
  diamond.shape_type.set("Diamond");
  diamond.shape_color = "#FfFfFf";
  const struct {
    const char* label;
    DesignSettings design;
  } cases[] = {
      {"defaults", DesignSettings{}},
      {"every setting changed", every_setting_changed()},
      {"pictures only", only_pictures},
      {"diamond", diamond},
  };
  for (const auto& c : cases) {
    // The three places change which paths are stored as relative. "/designs/stripe.png" becomes
    // "stripe.png" beside the first file, stays absolute for the second, which lies deeper, and
    // becomes "designs/stripe.png" for the one in the root.
    for (const char* file : {"/designs/my design.json", "/designs/pics/d.json", "/d.json"}) {
      // The same file name must go to both calls, since the reader resolves relative paths against
      // the folder the writer took them from.
      const QByteArray json = io::design_to_json(c.design, file);
      EXPECT_TRUE(io::parse_design(json, file) == c.design) << c.label << " in " << file << ":\n"
                                                            << json.toStdString();
    }
  }
}

TEST(DesignFile, WritesEverySettingInOrderAsPrettyUtf8) {
  const QByteArray json = io::design_to_json(every_setting_changed(), "/designs/d.json");
  const std::vector<std::string> expected_order{
      "stripe_height",      "stripe_width",          "stripe_color",       "stripe_border_color",
      "stripe_border_size", "stripe_image_path",     "use_stripe_image",   "shape_type",
      "shape_size",         "shape_color",           "shape_border_color", "shape_border_size",
      "bg_color",           "use_transparent_bg",    "bg_image_path",      "use_bg_image",
      "dirt_intensity",     "texture_image_path",    "apply_dirt_effect",  "wear_intensity",
      "wear_texture_path",  "apply_wear_effect_var", "shape_image_path",   "retain_aspect_ratio",
      "enable_image"};
  std::size_t from = 0;
  for (const std::string& key : expected_order) {
    // Each search starts where the previous key was found, so a key written too early gives -1.
    // The line break, two-space indent and quotes in the pattern tie it to a key at the top level
    // and not to text inside a value.
    const auto at = json.indexOf("\n  \"" + QByteArray::fromStdString(key) + "\": ", from);
    // Must stop the test here: a -1 cast to an unsigned position below would spoil the next
    // search.
    ASSERT_GE(at, 0) << key << " missing or out of order in\n" << json.toStdString();
    from = static_cast<std::size_t>(at);
  }
  EXPECT_TRUE(json.startsWith("{\n") && json.endsWith("\n}\n")) << json.toStdString();
  EXPECT_TRUE(json.contains("wear \\\"1\\\" \\\\ \xc3\xa9.png")) << json.toStdString();
  // The loop proves that the 25 listed keys are there; the count proves that there are no others.
  EXPECT_EQ(QJsonDocument::fromJson(json).object().size(), 25);
  const QByteArray unset = io::design_to_json(DesignSettings{}, "/designs/d.json");
  EXPECT_TRUE(unset.contains("\"bg_image_path\": null,")) << unset.toStdString();
}

// Pictures in the design file's folder or below it are stored relative to it, others
// absolute; a relative path reads against the file's folder, whatever the working folder.
TEST(DesignFile, PicturePathsFollowTheDesignFilesFolder) {
  const struct {
    const char* design_file;
    const char* picture;
    const char* stored;
  } cases[] = {
      {"/a/b/d.json", "/a/b/bg.png", "bg.png"},
      {"/a/b/d.json", "/a/b/pics/deep/bg.png", "pics/deep/bg.png"},
      {"/a/b/d.json", "/a/b/x/../bg.png", "bg.png"},
      {"/a/b/d.json", "/a/bc/bg.png", "/a/bc/bg.png"},
      {"/a/b/d.json", "/a/bg.png", "/a/bg.png"},
      {"/a/b/d.json", "/..bg.png", "/..bg.png"},
      {"/a/b/d.json", "/a/b/..bg.png", "..bg.png"},
      {"/d.json", "/a/bg.png", "a/bg.png"},
  };
  // The JSON is read with Qt and not with parse_design, which would make the path absolute again
  // and hide the stored form. "/a/b/..bg.png" shows that a stored path starting with two dots can
  // still be inside the folder; only a whole ".." step leads out.
  for (const auto& c : cases) {
    DesignSettings design;
    design.bg_image_path = c.picture;
    const QJsonObject written =
        QJsonDocument::fromJson(io::design_to_json(design, c.design_file)).object();
    EXPECT_EQ(written["bg_image_path"].toString().toStdString(), c.stored)
        << c.picture << " in " << c.design_file;
  }

  // The reverse direction, with stored paths the writer would not produce, such as "../bg.png".
  // For a design file named without a leading slash, its folder is first taken from the working
  // folder, so "sub/d.json" with "bg.png" gives "sub/bg.png" below it.
  const struct {
    const char* design_file;
    const char* stored;
    std::string read;
  } reads[] = {
      {"/a/b/d.json", "pics/bg.png", "/a/b/pics/bg.png"},
      {"/a/b/d.json", "../bg.png", "/a/bg.png"},
      {"/a/b/d.json", "/c/bg.png", "/c/bg.png"},
      {"d.json", "bg.png", QDir::currentPath().toStdString() + "/bg.png"},
      {"sub/d.json", "bg.png", QDir::currentPath().toStdString() + "/sub/bg.png"},
  };
  for (const auto& c : reads) {
    const std::string json = std::string(R"({"bg_image_path": ")") + c.stored + "\"}";
    EXPECT_EQ(io::parse_design(QByteArray::fromStdString(json), c.design_file).bg_image_path,
              c.read)
        << c.stored << " in " << c.design_file;
  }
}

// A folder holding a design and its pictures can be moved: the pictures are found at
// their new place. A picture outside the folder keeps its absolute path.
TEST(DesignFile, SavedFolderMovesWithItsPictures) {
  const TempFolder temp;
  const QString before = QString::fromStdString(temp.file("before"));
  const QString after = QString::fromStdString(temp.file("after"));
  // Creates "before" as well as "pics", because saving does not create a missing folder. "after"
  // is left uncreated, as the rename needs a free name.
  ASSERT_TRUE(QDir().mkpath(before + "/pics"));
  DesignSettings design = every_setting_changed();
  design.bg_image_path = (before + "/pics/bg.png").toStdString();
  design.stripe_image_path = (before + "/stripe.png").toStdString();
  design.shape_image_path = "/elsewhere/shape.png";
  io::save_design(design, (before + "/design.json").toStdString());

  ASSERT_TRUE(QDir().rename(before, after));
  const DesignSettings moved = io::load_design((after + "/design.json").toStdString());
  EXPECT_EQ(moved.bg_image_path, (after + "/pics/bg.png").toStdString());
  EXPECT_EQ(moved.stripe_image_path, (after + "/stripe.png").toStdString());
  EXPECT_EQ(moved.shape_image_path, "/elsewhere/shape.png");
  // The two moved paths were checked above and differ from the saved ones by design. Copying them
  // over lets the comparison below cover the remaining fields, including the pictures outside the
  // folder.
  design.bg_image_path = moved.bg_image_path;
  design.stripe_image_path = moved.stripe_image_path;
  EXPECT_TRUE(moved == design);
}

TEST(DesignFile, SaveFailureNamesTheFile) {
  const TempFolder temp;
  // The parent folder is missing, so the save fails whichever user runs the test, which a folder
  // without write permission would not ensure for root.
  const std::string path = temp.file("no such folder/design.json");
  try {
    io::save_design(DesignSettings{}, path);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zev::test
