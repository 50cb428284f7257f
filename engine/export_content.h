#pragma once

#include <string>
#include <string_view>

#include "chunk_converter.h"
#include "code_page.h"
#include "encoding_kind.h"

namespace quorvex {

// The bytes a file is written with: an optional byte-order mark, then the body.
struct OutputBytes {
    std::string_view mark;
    std::string body;
    // What the conversion could not keep; all zero when nothing was converted.
    ConversionLosses losses;

    std::size_t size() const { return mark.size() + body.size(); }
};

// Converts content of the given kind to the export format:
//   Keep: unchanged; UTF-16LE content keeps its FF FE mark so it is recognised again.
//   Ansi: into the ANSI code page; ANSI content is unchanged.
//   Utf8: into UTF-8 without a mark; UTF-8 content is unchanged.
// Bytes the source does not define become U+FFFD; characters the target lacks become "?"
// or ICU's best-fit mapping.
OutputBytes ExportContent(std::string content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi);

}  // namespace quorvex
