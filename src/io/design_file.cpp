/*
 * Turns DesignSettings into JSON text and back, led in both directions by the setting tables of
 * render. Reading takes each key of the object, finds it in the tables through set_field and
 * stores the value once a KeyReader has checked it; the first bad key throws, so no half-read
 * design is returned. Writing makes one Line for each table entry and sorts them into declaration
 * order. Both directions need the file's path, since its folder anchors relative picture paths.
 */
#include "io/design_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/file_replace.h"
#include "io/regular_file.h"
#include "render/colour.h"

namespace zev::io {
namespace {

using render::DesignSettings;

// Checks and converts the values of one key, and is bound to the file and key so that a refusal
// can name both. Since refuse never returns, the code after a failed check can rely on the check
// having passed.
class KeyReader {
 public:
  KeyReader(std::string file_name, std::string key)
      : file_(std::move(file_name)), key_(std::move(key)) {}

  [[noreturn]] void refuse(const std::string& reason) const {
    throw Error("design file " + in_quotes(file_) + ": key " + in_quotes(key_) + ": " + reason);
  }

  int whole_number(const QJsonValue& value, int min, int max) const {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble())) {
      refuse("expected a whole number from " + range);
    }
    const double number = value.toDouble();
    // Compared as a double, before the cast, because converting a double that does not fit an int
    // is undefined. With a range of 1 to 10, 1e12 passes the test for whole numbers and is refused
    // here.
    if (number < min || number > max) {
      refuse(value_text(value) + " is outside " + range);
    }
    return static_cast<int>(number);
  }

  bool truth(const QJsonValue& value) const {
    if (!value.isBool()) {
      refuse("expected true or false");
    }
    return value.toBool();
  }

  std::string colour(const QJsonValue& value) const {
    if (!value.isString() || !render::parse_colour(value.toString().toStdString())) {
      refuse("expected a colour \"#\" and six hexadecimal digits, got " + value_text(value));
    }
    return value.toString().toStdString();
  }

  std::string choice(const QJsonValue& value, const render::ChoiceSetting& setting) const {
    const std::string text = value.toString().toStdString();
    // A value that is not a string reads as empty text, so its kind is tested as well as the text.
    if (!value.isString() || !setting.allows(text)) {
      std::string entries;
      for (const std::string_view entry : setting.entries) {
        entries += (entries.empty() ? "\"" : ", \"") + std::string(entry) + "\"";
      }
      refuse("expected one of " + entries + ", got " + value_text(value));
    }
    return text;
  }

  // Relative paths are resolved against `folder`, the design file's folder.
  std::string image_path(const QJsonValue& value, const QString& folder) const {
    if (value.isNull()) {
      return {};
    }
    if (!value.isString()) {
      refuse("expected a file path or null");
    }
    const QString path = value.toString();
    // System calls end a path at the first NUL, so such a path could name another file than the
    // one written here.
    if (path.contains(QChar(0))) {
      refuse("a file path cannot hold a NUL character, got " + value_text(value));
    }
    // An empty path must not reach the join below, which would turn an unset picture into the
    // folder itself.
    if (path.isEmpty() || QDir::isAbsolutePath(path)) {
      return QDir::toNativeSeparators(path).toStdString();
    }
    // With the folder /a/b, "../c.png" is joined to /a/b/../c.png and cleaned to /a/c.png.
    return QDir::toNativeSeparators(QDir::cleanPath(folder + '/' + path)).toStdString();
  }

 private:
  static std::string value_text(const QJsonValue& value) {
    if (value.isString()) {
      return in_quotes(value.toString().toStdString());
    }
    if (value.isDouble()) {
      // Seventeen significant digits tell any two doubles apart, so a number just past a limit is
      // not shown rounded to the limit.
      return QString::number(value.toDouble(), 'g', 17).toStdString();
    }
    return value.isBool() ? (value.toBool() ? "true" : "false") : "a value of another kind";
  }

  std::string file_;
  std::string key_;
};

// Sets the field named `key`; false when no setting has that name.
bool set_field(DesignSettings& design, const std::string& key, const QJsonValue& value,
               const KeyReader& reader, const QString& folder) {
  // Each table points to fields of its own kind, hence one loop for each. The first match wins, so
  // a name has to be unique across the tables. The reader throws before the field is touched.
  for (const auto& setting : render::int_settings) {
    if (setting.name == key) {
      (design.*setting.field).set(reader.whole_number(value, setting.min, setting.max));
      return true;
    }
  }
  for (const auto& setting : render::bool_settings) {
    if (setting.name == key) {
      (design.*setting.field).set(reader.truth(value));
      return true;
    }
  }
  for (const auto& setting : render::colour_settings) {
    if (setting.name == key) {
      design.*setting.field = reader.colour(value);
      return true;
    }
  }
  for (const auto& setting : render::image_path_settings) {
    if (setting.name == key) {
      design.*setting.field = reader.image_path(value, folder);
      return true;
    }
  }
  for (const auto& setting : render::choice_settings) {
    if (setting.name == key) {
      (design.*setting.field).set(reader.choice(value, setting));
      return true;
    }
  }
  return false;
}

// One `"key": value` line of a design file, with the address of its field: DesignSettings
// declares its members in the order of the file, and addresses of the members of one
// object compare in declaration order.
struct Line {
  // Serves as a sort key only; the setting is not read through it.
  const void* field;
  QByteArray text;
};

// QJsonDocument holds an array or an object, not a lone value, so the value is wrapped: true
// becomes [true], six bytes, and mid(1, 4) gives true back.
QByteArray json_text(const QJsonValue& value) {
  // Qt's writer escapes strings; the brackets of the one-element array are dropped.
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// Relative to `folder` when the picture lies in it or below it, absolute otherwise.
QJsonValue stored_path(const std::string& path, const QDir& folder) {
  // Null is read back as an empty path by image_path, so an unset picture survives a round trip.
  if (path.empty()) {
    return QJsonValue::Null;
  }
  const QString absolute =
      QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
  const QString relative = folder.relativeFilePath(absolute);
  // The slash in "../" matters: a picture named "..a.png" lies inside. From /d/sets,
  // /d/sets/p/a.png is stored as p/a.png, while /d/b.png gives ../b.png and is stored whole. On
  // Windows a path on another drive stays absolute.
  const bool inside =
      !QDir::isAbsolutePath(relative) && relative != ".." && !relative.startsWith("../");
  return inside ? relative : absolute;
}

std::vector<Line> design_lines(const DesignSettings& design, const QDir& folder) {
  std::vector<Line> lines;
  auto add = [&lines](std::string_view name, const void* field, const QJsonValue& value) {
    // The name is written without escaping, unlike the value, so a setting's name must not hold
    // quotes or backslashes.
    lines.push_back({field, '"' + QByteArray(name.data(), static_cast<qsizetype>(name.size())) +
                                "\": " + json_text(value)});
  };
  for (const auto& setting : render::int_settings) {
    add(setting.name, &(design.*setting.field), (design.*setting.field).get());
  }
  for (const auto& setting : render::bool_settings) {
    add(setting.name, &(design.*setting.field), (design.*setting.field).get());
  }
  for (const auto& setting : render::choice_settings) {
    add(setting.name, &(design.*setting.field),
        QString::fromStdString((design.*setting.field).get()));
  }
  for (const auto& setting : render::colour_settings) {
    add(setting.name, &(design.*setting.field), QString::fromStdString(design.*setting.field));
  }
  for (const auto& setting : render::image_path_settings) {
    add(setting.name, &(design.*setting.field), stored_path(design.*setting.field, folder));
  }
  // The loops above group the lines by kind; sorting by address restores the order of the members.
  // std::less gives a total order even where plain < on pointers is not guaranteed to.
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return std::less<const void*>()(a.field, b.field);
  });
  return lines;
}

}  // namespace

QByteArray design_to_json(const DesignSettings& design, const std::string& file_name) {
  const QDir folder(QFileInfo(QString::fromStdString(file_name)).absolutePath());
  QByteArray json = "{\n";
  const std::vector<Line> lines = design_lines(design, folder);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // JSON allows no comma after the last member, so the last line gets a bare line break.
    json += "  " + lines[i].text + (i + 1 < lines.size() ? ",\n" : "\n");
  }
  return json + "}\n";
}

DesignSettings parse_design(const QByteArray& json, const std::string& file_name) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (document.isNull()) {
    throw Error("design file " + in_quotes(file_name) + ": not JSON: " +
                error.errorString().toStdString() + " at offset " + std::to_string(error.offset));
  }
  if (!document.isObject()) {
    throw Error("design file " + in_quotes(file_name) + ": not a JSON object");
  }
  DesignSettings design;
  const QString folder = QFileInfo(QString::fromStdString(file_name)).absolutePath();
  const QJsonObject object = document.object();
  // QJsonObject keeps its keys sorted, so with several bad keys the refusal names the first in
  // that order, not the first in the file.
  for (auto entry = object.begin(); entry != object.end(); ++entry) {
    const std::string key = entry.key().toStdString();
    const KeyReader reader(file_name, key);
    // An unknown key is refused, not skipped, so a misspelt setting cannot quietly keep its
    // default.
    if (!set_field(design, key, entry.value(), reader, folder)) {
      reader.refuse("no design setting has this name");
    }
  }
  return design;
}

void save_design(const DesignSettings& design, const std::string& path) {
  // The text is complete before replace_file is called, and the same path serves as target and as
  // anchor for the pictures.
  replace_file(path, design_to_json(design, path));
}

DesignSettings load_design(const std::string& path) {
  // 1 << 20 is 1,048,576 bytes.
  constexpr qint64 kMaxDesignFileBytes = qint64{1} << 20;
  return parse_design(io::read_regular_file(path, kMaxDesignFileBytes, "design file"), path);
}

}  // namespace zev::io
