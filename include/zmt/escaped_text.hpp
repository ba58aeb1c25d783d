#pragma once
// Text from the robot's controller made safe to print: whatever bytes the
// controller sent, the result moves no terminal cursor, changes no colour,
// reorders no characters and breaks no line.

#include <string>
#include <string_view>

namespace talvor::zmt {

/// `text` with everything that could act on a terminal or hide what it
/// holds written as an escape: the backslash as "\\"; tab, line feed and
/// carriage return as "\t", "\n", "\r"; the other C0 controls, DEL and every
/// byte that is not part of valid UTF-8 as "\xHH"; the C1 controls (U+0080 to
/// U+009F), the bidirectional controls (U+202A to U+202E, U+2066 to U+2069),
/// the direction marks (U+200E, U+200F, U+061C) and the line and paragraph
/// separators (U+2028, U+2029) as "\uHHHH". Everything else, printable UTF-8
/// such as accents and CJK included, passes unchanged. The result is valid
/// UTF-8.
std::string EscapeText(std::string_view text);

}  // namespace talvor::zmt
