/*
 * Drives one part of a hunk from raw content to printed diff lines. Each piece read goes through a
 * replacer into a buffered output, whose chunks reach the text pair and then the printer, while
 * the replacements travel beside them in a shared list of marks. The restarts have to come before
 * the first piece, and the closing calls after the last.
 */
#include "diff/part_writer.h"

#include "diff/replaced_parts.h"
#include "search/replace.h"

namespace quorvex {

// `settings` is kept by reference, so it and the encodings it points to must outlive the writer.
PartWriter::PartWriter(const PartSettings& settings, DiffSink sink)
    : settings_(settings), sink_(std::move(sink)) {}

void PartWriter::Write(const HunkPart& part, PartContent& content,
                       const std::function<void()>& stop_if_asked) {
    if (part.first_of_file) {
        sink_(settings_.file_header);
    }
    if (part.first_of_hunk) {
        sink_(HunkPrinter::HunkHeader(part.old_first, part.old_lines, part.new_first,
                                      part.new_lines, settings_.style));
    }
    if (!printer_) {
        printer_ = std::make_unique<HunkPrinter>(settings_.style, sink_);
        texts_ = std::make_unique<ShownTexts>(*settings_.source, *settings_.target, part.loses,
                                              *printer_);
    }
    HunkPrinter& printer = *printer_;
    ShownTexts& texts = *texts_;
    printer.Restart();
    texts.Restart(part.loses);
    ContentReplacer& replacer = part.past_cut_off ? Nothing() : All();
    if (part.past_cut_off || settings_.conversion->match.OnBytes()) {
        replacer.Restart();
    } else {
        replacer.RestartAfter(LeadIn(part.begin, content));
    }
    replaced_.clear();
    ReplacedOutput out(replaced_, settings_.replaced_chunk_size,
                       [&texts](ByteBuffer& chunk) { texts.Take(chunk.view(), false); });
    out.NoteReplacementsIn(&texts.Marks());
    for (std::uint64_t at = part.begin; at < part.end;) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(settings_.piece_size, part.end - at));
        replacer.Feed(content.Read(at, size), out);
        out.HandOn();
        at += size;
        stop_if_asked();
    }
    replacer.Finish(out);
    out.HandOn();
    // An empty replacement at the very end of the result has its mark there, which Split leaves
    // waiting until a call with `last`. The same call ends the decoding.
    texts.Take({}, true);
    printer.Finish();
}

ContentReplacer& PartWriter::All() {
    if (!all_) {
        all_ = ReplaceInContent(*settings_.source, *settings_.conversion);
    }
    return *all_;
}

ContentReplacer& PartWriter::Nothing() {
    if (!none_) {
        none_ = ReplaceInContent(*settings_.source, SearchPairs{});
    }
    return *none_;
}

// With `begin` at 5000 it reads from 3976, and a one-byte line feed at index 10 makes the result
// start at 3987.
std::string PartWriter::LeadIn(std::uint64_t begin, PartContent& content) const {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(begin, kLeadIn));
    std::string before(content.Read(begin - size, size));
    if (size == begin) {
        return before;
    }
    const Encoding::Form form = settings_.source->BytesForm();
    const bool units = IsUtf16(form);
    // UTF-16 is stepped through by whole units, so that a 00 and a 0A from two neighbouring units
    // are not taken for a line feed.
    for (std::size_t i = 0; i + (units ? 1 : 0) < before.size(); i += units ? 2 : 1) {
        const bool feed = units ? UnitIs(form, before[i], before[i + 1], '\n') : before[i] == '\n';
        if (feed) {
            return before.substr(i + (units ? 2 : 1));
        }
    }
    return {};
}

}  // namespace quorvex
