#include "run/file_diff.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "base/stream_errors.h"
#include "diff/display_text.h"
#include "files/source_file.h"
#include "search/replace.h"
#include "text/export_content.h"

namespace quorvex {
namespace {

// How the diff's header names an encoding.
std::string EncodingName(const Encoding& encoding, bool has_mark) {
    switch (encoding.kind) {
        case ekUtf8:
            return has_mark ? "UTF-8 with BOM" : "UTF-8";
        case ekUtf16LE:
            return "UTF-16LE";
        case ekAnsi:
            break;
    }
    const std::string& label = encoding.page->Label();
    if (label == "code page 936") {
        return "GBK";
    }
    constexpr std::string_view kPrefix = "code page ";
    return label.starts_with(kPrefix) ? "CP" + label.substr(kPrefix.size()) : label;
}

// Line breaks in content of `form`; `odd` when the bytes begin at an odd offset of UTF-16LE
// content.
std::uint64_t LineBreaks(std::string_view bytes, Encoding::Form form, bool odd) {
    if (form != Encoding::Form::Utf16LE) {
        return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    std::uint64_t breaks = 0;
    for (std::size_t i = odd ? 1 : 0; i + 1 < bytes.size(); i += 2) {
        breaks += bytes[i] == '\n' && bytes[i + 1] == '\0' ? 1 : 0;
    }
    return breaks;
}

// Turns the replacer's result, chunk by chunk, into the old and the new text for the diff,
// both decoded for display. The old text is the result with every replacement's found text
// back in its place; the new one is the result as the conversion would write it.
//
// Where the export keeps every character, the new text differs from the old only at the
// replacements, so what lies between them is decoded once and copied to both sides; a chunk
// whose export lost something is decoded again from the exported bytes. That needs
// occurrences to begin on character boundaries, which the double-byte rule and UTF-16's
// whole units make so; UTF-8 content, where bytes that are no text may surround one,
// decodes each side from its own bytes.
class DiffFeed {
  public:
    // `line_breaks_replaced`: some search text or replacement holds a line break.
    DiffFeed(const Encoding& source, const Encoding& target, bool line_breaks_replaced,
             LineDiff& diff)
        : form_(source.BytesForm()),
          count_lines_(line_breaks_replaced),
          exporter_(source, target),
          shared_(form_ != Encoding::Form::Utf8),
          old_display_(source),
          new_display_(exporter_.KeepsBytes() ? source : target),
          source_(source),
          diff_(diff) {}

    std::vector<ReplacementMark>& Marks() { return marks_; }
    const ContentExporter& Exporter() const { return exporter_; }
    // True when the export wrote some byte other than the one it was given.
    bool ExportChangesBytes() const { return export_changes_; }

    // The next chunk of the result; `last` once the content has ended.
    void Take(std::string_view chunk, bool last) {
        if (shared_) {
            TakeShared(chunk, last);
        } else {
            TakeApart(chunk, last);
        }
        diff_.Compare();
        produced_ += chunk.size();
    }

  private:
    // Calls `between(bytes)` for the result's bytes between replacements and `replaced(mark)`
    // for each replacement, in order, for this chunk; a replacement's own bytes are passed
    // over, also where the chunk cuts them.
    template <typename Between, typename Replaced>
    void ForEachPart(std::string_view chunk, bool last, Between between, Replaced replaced) {
        const std::uint64_t end = produced_ + chunk.size();
        std::size_t position = Skip(0, chunk);
        std::size_t used = 0;
        for (; used < marks_.size(); ++used) {
            const ReplacementMark& mark = marks_[used];
            if (mark.at > end || (mark.at == end && !last)) {
                break;
            }
            const auto at = static_cast<std::size_t>(mark.at - produced_);
            between(chunk.substr(position, at - position));
            replaced(mark);
            skip_ = mark.replacement.size();
            position = Skip(at, chunk);
        }
        between(chunk.substr(position));
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    void TakeShared(std::string_view chunk, bool last) {
        const std::size_t new_before = diff_.NewText().size();
        const ConversionLosses losses_before = exporter_.Losses();
        ForEachPart(
            chunk, last,
            [&](std::string_view bytes) {
                CountOld(bytes);
                DecodeShared(bytes, false);
            },
            [&](const ReplacementMark& mark) {
                if (old_display_.HoldsBytes()) {
                    // Only bytes that are no text can end just before an occurrence.
                    DecodeShared({}, true);
                }
                NoteLineGroup(mark);
                CountOld(mark.found);
                diff_.OldText().Append(Shown(mark.found));
                diff_.NewText().Append(Shown(mark.replacement));
            });
        if (last) {
            DecodeShared({}, true);
        }
        if (!exporter_.KeepsBytes()) {
            Export(chunk, last);
            if (exporter_.Losses() != losses_before) {
                // The export changed some character: the new text is what it wrote.
                diff_.NewText().KeepFirst(new_before);
                new_display_.Decode(exported_, last, diff_.NewText());
            }
        }
    }

    // The export of the chunk into exported_. The converter holds back a character cut by
    // the end of a chunk, so exported_ always ends on a whole character.
    void Export(std::string_view chunk, bool last) {
        // ASCII comes out of the export as it went in; anything else does not.
        export_changes_ =
            export_changes_ || form_ == Encoding::Form::Utf16LE ||
            std::any_of(chunk.begin(), chunk.end(), [](char byte) { return (byte & 0x80) != 0; });
        exported_.clear();
        exporter_.Convert(chunk, last, exported_);
    }

    // Decodes bytes both texts hold into the old one and copies the result to the new one.
    void DecodeShared(std::string_view bytes, bool last) {
        TextBuffer& old_text = diff_.OldText();
        const std::size_t before = old_text.size();
        old_display_.Decode(bytes, last, old_text);
        diff_.NewText().Append(old_text.View().substr(before));
    }

    void TakeApart(std::string_view chunk, bool last) {
        old_bytes_.clear();
        ForEachPart(
            chunk, last,
            [&](std::string_view bytes) {
                CountOld(bytes);
                old_bytes_.append(bytes);
            },
            [&](const ReplacementMark& mark) {
                NoteLineGroup(mark);
                CountOld(mark.found);
                old_bytes_.append(mark.found);
            });
        old_display_.Decode(old_bytes_, last, diff_.OldText());

        std::string_view exported = chunk;
        if (!exporter_.KeepsBytes()) {
            Export(chunk, last);
            exported = exported_;
        }
        new_display_.Decode(exported, last, diff_.NewText());
    }

    // Passes over what is left of a replacement from `at`; returns where the chunk goes on.
    std::size_t Skip(std::size_t at, std::string_view chunk) {
        const auto skipped =
            static_cast<std::size_t>(std::min<std::uint64_t>(skip_, chunk.size() - at));
        skip_ -= skipped;
        return at + skipped;
    }

    // A found or replacement text as shown; texts recur, so each is decoded once. Runs of
    // the same pair are the rule, so the last texts asked for are looked at first.
    std::string_view Shown(std::string_view text) {
        for (const auto& [bytes, shown] : last_shown_) {
            if (bytes == text.data()) {
                return shown;
            }
        }
        std::string& shown = shown_[text.data()];
        if (shown.empty() && !text.empty()) {
            DisplayDecoder decoder(source_);
            TextBuffer decoded;
            decoder.Decode(text, true, decoded);
            shown.assign(decoded.View());
        }
        last_shown_[next_shown_] = {text.data(), shown};
        next_shown_ = (next_shown_ + 1) % last_shown_.size();
        return shown;
    }

    // Counts the line breaks of the old text's next bytes, where replacements may take or
    // bring line breaks.
    void CountOld(std::string_view bytes) {
        if (!count_lines_ || bytes.empty()) {
            return;
        }
        const bool odd = old_size_ % 2 != 0;
        if (odd && form_ == Encoding::Form::Utf16LE) {
            // A unit cut between two parts: its first byte came with the last part.
            old_lines_ += unit_start_ == '\n' && bytes.front() == '\0' ? 1 : 0;
        }
        old_lines_ += LineBreaks(bytes, form_, odd);
        old_size_ += bytes.size();
        if (old_size_ % 2 != 0) {
            unit_start_ = bytes.back();
        }
    }

    // A replacement that takes or brings line breaks makes the lines it touches one group:
    // they are shown removed and added together.
    void NoteLineGroup(const ReplacementMark& mark) {
        if (!count_lines_) {
            return;
        }
        const std::uint64_t found_breaks = LineBreaks(mark.found, form_, false);
        const std::uint64_t replacement_breaks = LineBreaks(mark.replacement, form_, false);
        if (found_breaks == 0 && replacement_breaks == 0) {
            return;
        }
        LineGroup group;
        group.old_first = old_lines_;
        group.old_last = old_lines_ + found_breaks;
        group.new_first = old_lines_ + added_lines_;
        group.new_last = group.new_first + replacement_breaks;
        diff_.Join(group);
        added_lines_ += replacement_breaks - found_breaks;  // modulo 2^64, as intended
    }

    Encoding::Form form_;
    bool count_lines_;
    ContentExporter exporter_;
    bool shared_;
    DisplayDecoder old_display_;
    DisplayDecoder new_display_;
    Encoding source_;
    LineDiff& diff_;
    std::vector<ReplacementMark> marks_;
    std::unordered_map<const char*, std::string> shown_;
    std::array<std::pair<const char*, std::string_view>, 2> last_shown_{};
    std::size_t next_shown_ = 0;
    std::uint64_t produced_ = 0;     // result bytes taken before this chunk
    std::uint64_t skip_ = 0;         // bytes of a replacement cut by the last chunk's end
    std::uint64_t old_size_ = 0;     // old bytes counted so far
    std::uint64_t old_lines_ = 0;    // line breaks in them
    char unit_start_ = 0;            // the first byte of a UTF-16 unit they cut
    std::uint64_t added_lines_ = 0;  // new lines less old ones so far (wraps when fewer)
    bool export_changes_ = false;
    std::string old_bytes_;
    std::string exported_;
};

bool HoldsLineBreak(const SearchPairs& pairs) {
    return std::any_of(pairs.begin(), pairs.end(), [](const SearchTexts& texts) {
        return texts.find.find(u'\n') != std::u16string::npos ||
               texts.replacement.find(u'\n') != std::u16string::npos;
    });
}

void WatchProgress(RunObserver& observer, std::size_t index, const SourceFile& source) {
    observer.FileProgress(index, source.ContentRead(), source.ContentSize());
    if (observer.StopWanted()) {
        throw EConversionStopped();
    }
}

}  // namespace

FileReport DiffFile(const std::string& path, const ConversionSettings& settings,
                    const CodePage& ansi, const DiffOptions& options, const DiffSink& sink,
                    RunObserver& observer, std::size_t index) {
    const DiffStyle style = options.style;
    SourceFile source =
        ReadSourceFile(path, ansi, settings.unmarked, options.piece_size, Recognition::WholeFile,
                       [&observer] { return !observer.StopWanted(); });
    const Encoding target = ExportEncoding(source.encoding, settings.format, ansi);
    const std::string old_name = EncodingName(source.encoding, source.has_mark);
    const std::string new_name = EncodingName(target, false);
    LineDiff diff(
        style,
        [&] {
            std::string header =
                "--- " + path + "\t" + old_name + "\n+++ " + path + "\t" + new_name + "\n";
            if (style.color) {
                header = "\x1b[1m--- " + path + "\t" + old_name + "\x1b[m\n\x1b[1m+++ " + path +
                         "\t" + new_name + "\x1b[m\n";
            }
            sink.write(header);
        },
        sink);
    DiffFeed feed(source.encoding, target, HoldsLineBreak(settings.texts), diff);
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(source.encoding, settings.texts);

    std::string replaced;
    ReplacedOutput out(replaced, options.replaced_chunk_size,
                       [&feed](std::string& chunk) { feed.Take(chunk, false); });
    out.NoteReplacementsIn(&feed.Marks());
    std::string piece;
    while (source.Next(piece, options.piece_size)) {
        replacer->Feed(piece, out);
        out.HandOn();
        WatchProgress(observer, index, source);
    }
    replacer->Finish(out);
    out.HandOn();
    feed.Take({}, true);
    diff.Finish();

    const ContentExporter& exporter = feed.Exporter();
    const bool marks_differ = source.has_mark != !exporter.Mark().empty();
    FileReport report{source.encoding.kind, source.has_mark, replacer->Count(), exporter.Losses()};
    report.written = diff.AnyHunk() || feed.ExportChangesBytes() || marks_differ;
    if (!diff.AnyHunk() && report.written) {
        sink.write(path + ": " + old_name + " → " + new_name + ", text unchanged\n");
    }
    return report;
}

}  // namespace quorvex
