#include "base/in_quotes.h"

#include <cstddef>

namespace zev {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex(std::string& out, unsigned value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += kHex[(value >> shift) & 0xFU];
  }
}

// The code point of the two or three bytes at `at` when they encode a C1 control or a
// line or paragraph separator, else 0; `length` receives their number.
unsigned line_breaking_code_point(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0U;
  };
  if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) {
    length = 2;
    return byte(1);
  }
  if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) {
    length = 3;
    return 0x2000U | (byte(2) & 0x3FU);
  }
  return 0;
}

// Whether backslashes before `at` would read as the start of an escape: at the end, before
// a letter that names one, or before a character that is written as one. Only then are
// they doubled, so that a Windows path such as C:\Users\Ann stays as the user wrote it.
bool starts_an_escape(std::string_view text, std::size_t at) {
  if (at == text.size()) {
    return true;  // they would take the closing quote
  }
  const auto c = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  return c == '"' || c == 'n' || c == 'r' || c == 't' || c == 'x' || c == 'u' || c < 0x20 ||
         c == 0x7F || line_breaking_code_point(text, at, length) != 0;
}

}  // namespace

std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (const unsigned code_point = line_breaking_code_point(text, at, length)) {
      out += "\\u";
      append_hex(out, code_point, 4);
    } else if (c == '\\') {
      // A run of backslashes is doubled only where it would read as escapes.
      while (at + length < text.size() && text[at + length] == '\\') {
        ++length;
      }
      out.append(starts_an_escape(text, at + length) ? 2 * length : length, '\\');
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      append_hex(out, c, 2);
    } else {
      out += static_cast<char>(c);
    }
    at += length;
  }
  return out + "\"";
}

}  // namespace zev
