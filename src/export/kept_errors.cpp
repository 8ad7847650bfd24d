#include "export/kept_errors.h"

namespace zev::sibling_tools {
namespace {

// A line cut in the middle of a UTF-8 sequence would end in half a character: the whole
// last character goes.
std::string cut_short(std::string line) {
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0U) == 0x80U) {
    line.pop_back();
  }
  if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80U) != 0) {
    line.pop_back();
  }
  return line + "...";
}

}  // namespace

void KeptErrors::add(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      end_line();
      continue;
    }
    line_has_text_ = line_has_text_ || (c != ' ' && c != '\t' && c != '\r');
    if (lines_.size() == kMaxLines) {
      continue;  // only whether another line comes counts now
    }
    if (line_.size() < kMaxLineBytes) {
      line_ += c;
    } else {
      line_cut_ = true;
    }
  }
}

void KeptErrors::finish() {
  if (line_has_text_) {
    end_line();
  }
}

void KeptErrors::end_line() {
  if (!line_.empty() && line_.back() == '\r') {
    line_.pop_back();
  }
  if (line_has_text_) {
    if (lines_.size() < kMaxLines) {
      lines_.push_back(line_cut_ ? cut_short(line_) : line_);
    } else {
      ++more_lines_;
    }
  }
  line_.clear();
  line_cut_ = false;
  line_has_text_ = false;
}

}  // namespace zev::sibling_tools
