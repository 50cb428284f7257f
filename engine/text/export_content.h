#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/chunk_converter.h"
#include "text/code_page.h"
#include "text/encoding_kind.h"
#include "text/transcode.h"

namespace quorvex {

// Converts content of one kind to the export format, piece by piece:
//   Keep: unchanged; UTF-16LE content keeps its FF FE mark so it is recognised again.
//   Ansi: into the ANSI code page; ANSI content is unchanged.
//   Utf8: into UTF-8 without a mark; UTF-8 content is unchanged.
// Bytes the source does not define become U+FFFD; characters the target lacks become "?"
// or ICU's best-fit mapping.
class ContentExporter {
  public:
    ContentExporter(EncodingKind kind, ExportFormat format, const CodePage& ansi);

    // The byte-order mark the output begins with, if any.
    std::string_view Mark() const { return mark_; }
    // True when the content is written as it is.
    bool KeepsBytes() const { return !converter_; }
    // Appends the export of `piece` to `out`; `last` ends the content.
    void Convert(std::string_view piece, bool last, std::string& out);
    // What the conversion could not keep so far.
    ConversionLosses Losses() const;

  private:
    std::optional<ChunkConverter> converter_;  // none when the bytes are kept
    std::string_view mark_;
};

// The bytes a file is written with: an optional byte-order mark, then the body.
struct OutputBytes {
    std::string_view mark;
    std::string body;
    // What the conversion could not keep; all zero when nothing was converted.
    ConversionLosses losses;

    std::size_t size() const { return mark.size() + body.size(); }
};

// The same for a whole content at once.
OutputBytes ExportContent(std::string content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi);

}  // namespace quorvex
