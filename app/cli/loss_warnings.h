#pragma once

#include <string>
#include <vector>

#include "pump/file_conversion.h"
#include "text/code_page.h"

namespace quorvex::cli {

// What the export of one file could not keep, a line each, for standard error:
//   <path>: 3 characters have no equivalent in code page 936 and were written as "?"
std::vector<std::string> LossWarnings(const std::string& path, const FileReport& report,
                                      const CodePage& ansi);

// Every character or byte sequence the export could not keep, for the dry run's column.
std::uint64_t LostCount(const FileReport& report);

}  // namespace quorvex::cli
