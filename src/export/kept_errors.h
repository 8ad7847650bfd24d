#pragma once
// What a sibling tool writes on standard error, as the window shows it: the first lines,
// each cut to a length that fits a box, and how many lines came after them. Memory stays
// bounded however much the tool writes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zev::sibling_tools {

class KeptErrors {
 public:
  static constexpr std::size_t kMaxLines = 12;
  static constexpr std::size_t kMaxLineBytes = 400;

  // The next bytes the tool wrote, in the order it wrote them.
  void add(std::string_view bytes);
  // Ends the last line when the tool did not end it.
  void finish();

  // Without their line ends; a line cut short ends in "...". Lines holding nothing but
  // spaces are left out.
  const std::vector<std::string>& lines() const { return lines_; }
  // The lines written after the kept ones.
  std::size_t more_lines() const { return more_lines_; }

 private:
  void end_line();

  std::vector<std::string> lines_;
  std::size_t more_lines_ = 0;
  std::string line_;
  bool line_cut_ = false;
  bool line_has_text_ = false;
};

}  // namespace zev::sibling_tools
