#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/chunk_converter.h"
#include "text/encoding.h"

namespace quorvex {

// Converts content from the encoding it was read in to the one it is exported in, piece by
// piece (see ExportEncoding): unchanged when the two are the same bytes. UTF-16 output
// begins with its mark (FF FE, FE FF) so that it is recognised again, UTF-8 output with
// EF BB BF when the export asks for it. Bytes the source does not
// define become U+FFFD; characters the target lacks become "?" or ICU's best-fit mapping.
class ContentExporter {
  public:
    // `mark`: the output begins with the target's byte-order mark (UTF-16LE's always).
    ContentExporter(const Encoding& source, const Encoding& target, bool mark = false);
    // Into the encoding of an export format (see ExportEncoding).
    ContentExporter(const Encoding& source, ExportFormat format, const CodePage& ansi);

    // The byte-order mark the output begins with, if any.
    std::string_view Mark() const { return mark_; }
    // True when the content is written as it is.
    bool KeepsBytes() const { return !converter_; }
    // Appends the export of `piece` to `out`; `last` ends the content.
    void Convert(std::string_view piece, bool last, std::string& out);
    void Convert(std::string_view piece, bool last, ByteBuffer& out);
    // What the conversion could not keep so far.
    ConversionLosses Losses() const;

    // From now on, the line of the first loss is counted (a pass over the output until it
    // is met), for a caller that names it.
    void LocateFirstLoss() { locating_ = true; }
    struct LossPlace {
        FirstLoss loss;
        std::uint64_t line = 0;  // from 1, in the converted output
    };
    // With LocateFirstLoss, once the first loss is met.
    std::optional<LossPlace> FirstLossPlace() const;

  private:
    template <class Out>
    void ConvertInto(std::string_view piece, bool last, Out& out);
    void CountLines(std::string_view output);

    std::optional<ChunkConverter> converter_;  // none when the bytes are kept
    std::string_view mark_;
    bool utf16_ = false;  // the output is UTF-16LE
    bool locating_ = false;
    std::uint64_t output_size_ = 0;      // converted output so far, while locating
    std::uint64_t lines_before_ = 0;     // line breaks in it before the first loss
    std::optional<std::uint64_t> line_;  // the first loss's, once met
};

}  // namespace quorvex
