#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// A file's name (or a message holding one) as it may be shown on a terminal: a name is
// anyone's choice of bytes, and control characters or bidirectional overrides in it could
// rewrite the title, clear the screen, move the cursor or fake a line of output. Each is
// written as an escape instead: a tab or line break as \t or \n, another control byte as
// \xNN, a C1 control or a bidirectional formatting character (U+200E, U+200F, U+061C,
// U+202A to U+202E, U+2066 to U+2069) as \uNNNN. Every other byte, UTF-8 or not, stays as
// it is. With `escape_backslash` a backslash is written \\ too, so that the escapes can be
// read back without doubt (for records a script splits).
std::string ShownName(std::string_view name, bool escape_backslash = false);

// A line of a file's text as it may be shown on a terminal: escaped as ShownName escapes a
// name, but for tabs, which stay tabs.
std::string ShownLine(std::string_view line);

}  // namespace quorvex
