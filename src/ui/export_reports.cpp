/*
 * Builds the wording for an export that did not go as asked, and shows nothing itself. A
 * conversion failure becomes a box text, made of the saved files followed by the cause, and a
 * single line for standard error; the cause depends on whether the script ran. The missing-picture
 * texts switch between singular and plural by the length of the list.
 */
#include "ui/export_reports.h"

#include "base/in_quotes.h"
#include "export/tool_launcher.h"

namespace zev::ui {
namespace {

QString text_of(const std::string& text) {
  return QString::fromStdString(text);
}

QString saved_files(const set_export::ConversionFailure& failure) {
  QString files;
  for (const std::string& file : failure.saved_files) {
    // The break comes before the name, so the list starts on a new line after the colon of the
    // sentence.
    files += "\n" + text_of(file);
  }
  // One arg() call fills the three places in a single pass, so a file name that contains "%2"
  // stays as it is; chained calls would replace it.
  return QString("The PNG files of the set %1 were saved in the folder %2:%3")
      .arg(text_of(in_quotes(failure.set_name)), text_of(in_quotes(failure.folder)), files);
}

// The DDS script's own lines, as it wrote them on standard error.
QString script_reason(const sibling_tools::ToolRun& run) {
  const std::vector<std::string>& lines = run.errors.lines();
  if (lines.empty()) {
    return "It gave no reason on its standard error.";
  }
  QString reason = "It said:";
  for (const std::string& line : lines) {
    reason += "\n" + text_of(line);
  }
  // Tells how many lines were left out of the list: 1 gives "1 more line", 3 gives "3 more lines".
  if (const std::size_t more = run.errors.more_lines(); more > 0) {
    reason +=
        QString("\n(%1 more %2 on standard error)").arg(more).arg(more == 1 ? "line" : "lines");
  }
  return reason;
}

QString why_not_converted(const set_export::ConversionFailure& failure) {
  const QString script = text_of(std::string(sibling_tools::kDdsScript));
  // A run is tested first, since its ending and error lines exist only then. A script that ran may
  // have done part of its work, so the text says the set "may be missing"; the two cases below
  // state that it is not in the widget.
  if (failure.run) {
    return QString(
               "The conversion to DDS textures failed: the DDS script %1 ended with %2, so the "
               "set may be missing from the Insignia widget. %3")
        .arg(script, text_of(failure.run->ending), script_reason(*failure.run));
  }
  if (failure.interpreter_missing) {
    return QString(
               "They were not converted to DDS textures, so the set is not in the Insignia "
               "widget yet: the DDS script %1 needs Python 3, which was not found. Python 3 "
               "must be installed and on the search path (PATH); then create the set again.")
        .arg(script);
  }
  return QString(
             "They were not converted to DDS textures, so the set is not in the Insignia widget "
             "yet: the DDS script could not be started (%1).")
      .arg(text_of(failure.not_started));
}

}  // namespace

QString conversion_failure_text(const set_export::ConversionFailure& failure) {
  return saved_files(failure) + "\n\n" + why_not_converted(failure);
}

std::string conversion_failure_line(const set_export::ConversionFailure& failure) {
  if (failure.run) {
    return {};
  }
  std::string files;
  for (const std::string& file : failure.saved_files) {
    // The separator goes before each name but the first, which keeps the list on one line.
    files += (files.empty() ? "" : ", ") + in_quotes(file);
  }
  // not_started is used here for a missing interpreter too, so it must carry the cause in both
  // cases.
  return "the set " + in_quotes(failure.set_name) + " was saved (" + files + " in " +
         in_quotes(failure.folder) + ") but not converted: " + failure.not_started;
}

QString missing_pictures_title(const std::vector<PictureButton>& missing) {
  // An empty list would get the plural; the caller asks only when something is missing.
  return missing.size() == 1 ? "Create Set Without Picture?" : "Create Set Without Pictures?";
}

QString missing_pictures_question(const std::vector<PictureButton>& missing,
                                  const render::DesignSettings& design) {
  QString list;
  for (const PictureButton& picture : missing) {
    list += "\n" + text_of(named_picture(picture, design));
  }
  const bool one = missing.size() == 1;
  return QString(
             "The design uses %1 missing:%2\n\nCreate the set without %3, or keep the design "
             "as it is and create nothing?")
      .arg(one ? "a picture that is" : "pictures that are", list, one ? "it" : "them");
}

}  // namespace zev::ui
