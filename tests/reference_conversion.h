#pragma once

#include <string>

#include "search/replace.h"
#include "text/code_page.h"
#include "text/encoding.h"

namespace quorvex::testing {

// What converting a file does, computed on its whole content at once with the plain
// reference matcher, the plain UTF-8 definition and one whole-content ICU conversion: the
// yardstick for the engine, which works piece by piece.
struct ReferenceResult {
    EncodingKind kind = ekAnsi;
    std::string output;
    std::size_t replacements = 0;
};
ReferenceResult ReferenceConvert(const std::string& file, const SearchPairs& pairs,
                                 ExportFormat format, const CodePage& ansi);

}  // namespace quorvex::testing
