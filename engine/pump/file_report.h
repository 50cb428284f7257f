#pragma once

#include <cstddef>

#include "text/chunk_converter.h"
#include "text/encoding.h"

namespace quorvex {

// What became of one file.
struct FileReport {
    EncodingKind kind = ekAnsi;
    bool has_mark = false;
    std::size_t replacements = 0;
    // What the export could not keep: characters the code page lacks, bytes that were no
    // text in the file's encoding.
    ConversionLosses losses;
    // False for a file left as it was because its new content would have been the same.
    bool written = true;
};

}  // namespace quorvex
