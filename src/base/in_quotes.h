#pragma once
// Text from outside the program (a path, a design file's key or value) as it appears in
// a message: between double quotes, with every character that could break the message's
// one line, cut it short or make it ambiguous written as an escape. Newline, carriage
// return and tab become \n, \r and \t; a double quote gets a backslash; a run of
// backslashes is doubled where it would otherwise read as the start of an escape (before
// ", n, r, t, x or u, or at the end) and kept as it is elsewhere, as in a Windows path;
// NUL, the other C0 controls and DEL become \xHH; the C1 controls and the Unicode line
// and paragraph separators (in UTF-8) become \uHHHH. Every other byte, invalid UTF-8
// included, is kept as it is.

#include <string>
#include <string_view>

namespace zev {

std::string in_quotes(std::string_view text);

}  // namespace zev
