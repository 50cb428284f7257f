#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/byte_buffer.h"
#include "diff/hunk_part.h"
#include "diff/hunk_printer.h"
#include "diff/shown_texts.h"
#include "pump/file_steps.h"
#include "search/content_replacer.h"

namespace quorvex {

// What a part is shown with: the encodings, the settings and the sizes of one file's diff.
struct PartSettings {
    const Encoding* source = nullptr;
    const Encoding* target = nullptr;
    const ConversionSettings* conversion = nullptr;
    DiffStyle style;
    std::size_t piece_size = 0;
    std::size_t replaced_chunk_size = 0;
    std::string file_header;
};

// Shows the parts of one file's hunks, each read and replaced again from its first line,
// which no occurrence straddles (a line shown as the same is one no occurrence touched), so
// that the occurrences found there are those the finding of the hunks found. Its printer,
// texts and replacers are made for the first part and reused: a file may have many.
class PartWriter {
  public:
    PartWriter(const PartSettings& settings, DiffSink sink);

    // Writes `part` to the sink; `stop_if_asked` is called after each piece of its content.
    void Write(const HunkPart& part, PartContent& content,
               const std::function<void()>& stop_if_asked);

  private:
    ContentReplacer& All();
    ContentReplacer& Nothing();
    // What a pattern may look back at before a part, which begins a line: up to kLeadIn
    // bytes before it, from the first line's start among them, so that they are whole
    // characters.
    std::string LeadIn(std::uint64_t begin, PartContent& content) const;

    const PartSettings& settings_;
    DiffSink sink_;
    std::unique_ptr<HunkPrinter> printer_;
    std::unique_ptr<ShownTexts> texts_;
    ByteBuffer replaced_;
    std::unique_ptr<ContentReplacer> all_;   // replaces the texts
    std::unique_ptr<ContentReplacer> none_;  // replaces nothing, for parts past the cut-off
};

// The bytes before `begin` a part's pattern may look back at.
inline constexpr std::size_t kLeadIn = 1024;

}  // namespace quorvex
