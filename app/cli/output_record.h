#pragma once

#include <string>
#include <string_view>

namespace quorvex::cli {

// One record of standard output: `head`, a tab and the path. With `nul_ended` the record
// ends with a NUL and the path is written as it is; otherwise it ends with a newline and a
// newline, tab or backslash in the path is written as \n, \t or \\ and other control
// characters as ShownName escapes them, so every record stays one line a script can split
// and a name cannot drive the terminal.
std::string OutputRecord(std::string_view head, std::string_view path, bool nul_ended);

}  // namespace quorvex::cli
