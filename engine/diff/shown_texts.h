#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "diff/display_text.h"
#include "diff/hunk_printer.h"
#include "diff/replaced_parts.h"
#include "text/export_content.h"

namespace quorvex {

// Turns a replacer's result, chunk by chunk, into the old and the new text of a diff's hunk,
// both decoded for display, for a HunkPrinter. The old text is the result with every
// replacement's found text back in its place; the new one is the result as the conversion
// would write it. Replacements shown as changes are marked on their lines.
//
// Where the export keeps every character, the new text differs from the old only at the
// replacements, so what lies between them is decoded once and copied to both sides. That
// needs occurrences to begin on character boundaries, which the double-byte rule and
// UTF-16's whole units make so. UTF-8 content, where bytes that are no text may surround
// one, and lines the export loses something in decode each side from its own bytes.
class ShownTexts {
  public:
    // `export_loses`: the export loses something in these lines; otherwise the new text is
    // shown from the bytes before their export, which shows them alike.
    ShownTexts(const Encoding& source, const Encoding& target, bool export_loses,
               HunkPrinter& printer);

    std::vector<ReplacementMark>& Marks() { return parts_.Marks(); }
    // Ready for the lines of another hunk, keeping its buffers and the texts it decoded.
    void Restart(bool export_loses);
    // The next chunk of the result; `last` once the content has ended.
    void Take(std::string_view chunk, bool last);

  private:
    void TakeShared(std::string_view chunk, bool last);
    void TakeApart(std::string_view chunk, bool last);
    // Decodes bytes both texts hold into the old one and copies the result to the new one.
    void DecodeShared(std::string_view bytes, bool last);
    // The export of the chunk, into exported_.
    void Export(std::string_view chunk, bool last);
    // A found or replacement text as shown.
    // `one_match_only`: the text of one pattern match, not a pair's, so not kept.
    std::string_view Shown(std::string_view text, bool one_match_only);
    // Counts the line breaks of the old text's next bytes.
    void CountOld(std::string_view bytes);
    // Marks a replacement's line, and makes the lines it touches one group when it takes or
    // brings line breaks.
    void NoteReplacement(const ReplacementMark& mark);

    Encoding::Form form_;
    Encoding target_;
    ContentExporter exporter_;
    bool shared_;
    DisplayDecoder old_display_;
    DisplayDecoder new_display_;
    Encoding source_;
    HunkPrinter& printer_;
    ReplacedParts parts_;
    std::unordered_map<const char*, std::string> shown_;
    // The texts asked for last: runs of the same pair are the rule.
    std::array<std::pair<const char*, std::string_view>, 2> last_shown_{};
    std::size_t next_shown_ = 0;
    std::string match_shown_;        // the last text of one match shown
    std::uint64_t old_size_ = 0;     // old bytes counted so far
    std::uint64_t old_lines_ = 0;    // line breaks in them
    char unit_start_ = 0;            // the first byte of a UTF-16 unit they cut
    std::uint64_t added_lines_ = 0;  // new lines less old ones so far (wraps when fewer)
    std::string old_bytes_;
    std::string exported_;
};

}  // namespace quorvex
