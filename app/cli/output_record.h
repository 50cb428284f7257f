#pragma once

#include <string>
#include <string_view>

#include "pump/file_report.h"

namespace quorvex::cli {

// The kind a dry run names a file by ("ansi", "utf8", "utf8-bom", "utf16le"), with "?" after
// it where unmarked content read both ways and the reading taken won narrowly, so that a
// user knows which files to look at (and --assume-ansi or --assume-utf8 to decide them).
std::string KindField(const FileReport& report);

// One record of standard output: `head`, a tab and the path. With `nul_ended` the record
// ends with a NUL and the path is written as it is; otherwise it ends with a newline and a
// newline, tab or backslash in the path is written as \n, \t or \\ and other control
// characters as ShownName escapes them, so every record stays one line a script can split
// and a name cannot drive the terminal.
std::string OutputRecord(std::string_view head, std::string_view path, bool nul_ended);

}  // namespace quorvex::cli
