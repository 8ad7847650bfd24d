/*
 * Puts failures into words, for standard error and for a modal warning box. warn_failure() passes
 * the cause through as_sentence() and sets the box's text handling before running it;
 * failure_title() makes a title from the action's name.
 */
#include "ui/handler_guard.h"

#include <QMessageBox>
#include <QString>
#include <array>
#include <iostream>

namespace zev::ui {
namespace {

QString text_of(std::string_view text) {
  // A string_view need not end in a null character, so its length goes along.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The short words that a title keeps in lower case, unless one begins it.
bool stays_small(std::string_view word) {
  static constexpr std::array<std::string_view, 10> kSmall = {"a",  "an", "and", "for", "in",
                                                              "of", "on", "or",  "the", "to"};
  for (const std::string_view small : kSmall) {
    if (word == small) {
      return true;
    }
  }
  return false;
}

}  // namespace

void report_failure(std::string_view what, std::string_view why) {
  std::cerr << what << " failed: " << why << std::endl;
}

QString as_sentence(std::string_view why) {
  QString text = text_of(why);
  // An empty text has no first character to index; it comes out as a lone full stop.
  if (!text.isEmpty()) {
    text[0] = text[0].toUpper();
  }
  return text.endsWith('.') ? text : text + '.';
}

std::string failure_title(std::string_view what) {
  std::string title;
  std::size_t start = 0;
  while (start < what.size()) {
    // For "Saving the design" the first space is at 6 and the next search starts at 7, giving
    // "Saving", "the" and "design".
    std::size_t end = what.find(' ', start);
    end = end == std::string_view::npos ? what.size() : end;
    std::string word(what.substr(start, end - start));
    // Only the letters a to z are raised, so the bytes of a multi-byte UTF-8 character stay whole.
    if (!word.empty() && (title.empty() || !stays_small(word)) && word[0] >= 'a' &&
        word[0] <= 'z') {
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    title += (title.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return title + " Failed";
}

void show_text_plain_and_copyable(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void warn_failure(QWidget* window, std::string_view title, std::string_view why) {
  QMessageBox box(QMessageBox::Warning, text_of(title), as_sentence(why), QMessageBox::Ok, window);
  show_text_plain_and_copyable(box);
  box.exec();
}

}  // namespace zev::ui
