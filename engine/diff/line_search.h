#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/piece_size.h"
#include "diff/display_text.h"
#include "files/file_location.h"
#include "pump/file_report.h"
#include "pump/file_steps.h"
#include "pump/pump.h"
#include "pump/run_observer.h"
#include "text/code_page.h"

namespace quorvex {

// Where one occurrence stands in a line's shown text: bytes [begin, end) of its UTF-8.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A line that holds at least one occurrence, as a search tells it.
struct FoundLine {
    std::uint64_t number = 0;  // counted from 1
    // The whole line decoded to UTF-8 as DisplayDecoder decodes it, without its line break
    // (a line feed, or a carriage return and a line feed); control characters are left as
    // they are, for the front end to show as it shows them.
    std::string_view text;
    std::span<const TextRange> occurrences;  // in order, none overlapping
};

using FoundLineSink = std::function<void(const FoundLine& line)>;

// A search's sink: takes content whose occurrences were "replaced" by themselves, so that
// the content passes unchanged and the noted replacements say where each occurrence is, and
// tells `found` each line that holds one, once, however many it holds. Only the line at hand
// is held (a line is shown whole); lines end at the content's line feeds: the byte 0A in
// ASCII-based encodings, where no double-byte character has it as a trail byte, and the
// whole unit 000A in UTF-16. An occurrence that takes a line break touches both lines.
class LineSearchSink final : public ContentSink {
  public:
    // A code page in `encoding` must outlive the sink.
    LineSearchSink(const Encoding& encoding, FoundLineSink found);

    void Take(ByteBuffer& replaced, bool last) override;
    std::vector<ReplacementMark>* Marks() override { return &marks_; }

  private:
    // The line held ends `end` bytes into it (its break included).
    void EndLine(std::size_t end);
    std::size_t BreakLength(std::string_view line) const;

    Encoding::Form form_;
    DisplayDecoder decoder_;
    FoundLineSink found_;
    std::vector<ReplacementMark> marks_;
    // The occurrences not yet past the line held: [begin, end) counted in the content.
    struct Span {
        std::uint64_t begin;
        std::uint64_t end;
    };
    std::vector<Span> open_;
    std::string line_;               // the line held from begin_, lines ended before it
    std::size_t begin_ = 0;          // where the line held begins in line_
    std::uint64_t line_at_ = 0;      // where it begins in the content
    std::size_t scanned_ = 0;        // bytes of it looked at for a line break
    std::uint64_t number_ = 1;       // its number
    TextBuffer shown_;               // scratch: the line decoded
    std::vector<TextRange> ranges_;  // scratch: its occurrences in the shown text
};

// How a search reads.
struct SearchOptions {
    std::size_t piece_size = kPieceSize;
    std::size_t replaced_chunk_size = kReplacedChunkSize;
    // Only whether a text occurs is wanted (the paths of -l): no line is told, and the
    // reading ends with the piece that holds the first occurrence.
    bool first_only = false;
};

// Finds the texts of `settings` (their replacements are not looked at) in a file, touching
// nothing and taking no lock, and tells `found` each line holding one, in order. The file is
// read as a conversion reads it: its encoding recognised the same way, the texts matched on
// its bytes with the same rules. The report counts the occurrences (FileReport::replacements;
// with `first_only`, those in the pieces read) and names the encoding; nothing is written.
FileReport SearchFile(FileLocation location, const ConversionSettings& settings,
                      const CodePage& ansi, const SearchOptions& options,
                      const FoundLineSink& found, RunObserver& observer, std::size_t index);

}  // namespace quorvex
