// Text quoted in messages: every character that could break the message's one line, cut
// it short or make it ambiguous is an escape, and nothing is left out.

#include "base/in_quotes.h"

#include <gtest/gtest.h>

#include <string>

namespace zev {
namespace {

TEST(InQuotes, EscapesWhatCouldBreakTheLine) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", R"("")"},
      {"/tmp/plain picture.png", R"("/tmp/plain picture.png")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0after", 9), R"("nul\x00after")"},
      {"\x01\x1B[31m\x1F\x7F", R"("\x01\x1B[31m\x1F\x7F")"},
      {R"(say "hi" \n)", R"("say \"hi\" \\n")"},
      // A backslash is doubled only where it would read as an escape.
      {R"(C:\Users\Ann\badge.png)", R"("C:\Users\Ann\badge.png")"},
      {R"(C:\new\tmp\x\u\)", R"("C:\\new\\tmp\\x\\u\\")"},
      {R"(\\server\share\"q")", R"("\\server\share\\\"q\"")"},
      {"\\\\\n", R"("\\\\\n")"},
      {"next\xC2\x85line\xC2\x9F", R"("next\u0085line\u009F")"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u2028para\u2029")"},
      // Printable UTF-8 and bytes that are not UTF-8 at all stay as they are.
      {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xFF\xC2", "\"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xFF\xC2\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_quotes(c.text), c.shown);
  }
}

}  // namespace
}  // namespace zev
