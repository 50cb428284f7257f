/*
 * Rebuilds a hunk's old text from the replaced result and its marks, and feeds both sides to the
 * printer in step. A chunk takes one of two paths: one decodes the unchanged bytes once for both
 * sides, the other decodes each side from its own bytes. Both count the old line breaks on the
 * way, which gives replacements their line numbers. The marks of a chunk have to be in Marks()
 * when it is taken.
 */
#include "diff/shown_texts.h"

namespace quorvex {
namespace {

// Between replacements the old and the new text are alike when the export loses nothing,
// and can be decoded once where occurrences sit on character boundaries.
bool SharesText(Encoding::Form form, bool export_loses) {
    return form != Encoding::Form::Utf8 && !export_loses;
}

}  // namespace

// Members are initialized in the order they are declared: `exporter_` is ready when `new_display_`
// asks it, but `source_` is not yet set, hence the parameter.
ShownTexts::ShownTexts(const Encoding& source, const Encoding& target, bool export_loses,
                       HunkPrinter& printer)
    : form_(source.BytesForm()),
      target_(target),
      exporter_(source, export_loses ? target : source),
      shared_(SharesText(form_, export_loses)),
      old_display_(source),
      new_display_(exporter_.KeepsBytes() ? source : target),
      source_(source),
      printer_(printer) {}

// `shown_` stays valid because `source_` does not change. The line count starts over, so marks and
// groups are numbered from the restart.
void ShownTexts::Restart(bool export_loses) {
    exporter_ = ContentExporter(source_, export_loses ? target_ : source_);
    old_display_ = DisplayDecoder(source_);
    new_display_ = DisplayDecoder(exporter_.KeepsBytes() ? source_ : target_);
    shared_ = SharesText(form_, export_loses);
    parts_.Restart();
    old_size_ = 0;
    old_lines_ = 0;
    unit_start_ = 0;
    added_lines_ = 0;
}

void ShownTexts::Take(std::string_view chunk, bool last) {
    if (shared_) {
        TakeShared(chunk, last);
    } else {
        TakeApart(chunk, last);
    }
    printer_.Compare();
}

void ShownTexts::TakeShared(std::string_view chunk, bool last) {
    parts_.Split(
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
            // Has to come before CountOld, while `old_lines_` is still the line the found text
            // begins on.
            NoteReplacement(mark);
            CountOld(mark.found);
            printer_.OldText().Append(Shown(mark.found, mark.held != nullptr));
            printer_.NewText().Append(Shown(mark.replacement, mark.held != nullptr));
        });
    if (last) {
        DecodeShared({}, true);
    }
}

void ShownTexts::TakeApart(std::string_view chunk, bool last) {
    old_bytes_.clear();
    parts_.Split(
        chunk, last,
        [&](std::string_view bytes) {
            CountOld(bytes);
            old_bytes_.append(bytes);
        },
        [&](const ReplacementMark& mark) {
            NoteReplacement(mark);
            CountOld(mark.found);
            // The whole found text goes in at the mark even when its replacement is cut: if 10
            // bytes start at 95 in a 100-byte chunk, Split passes over the other 5 in the next.
            old_bytes_.append(mark.found);
        });
    old_display_.Decode(old_bytes_, last, printer_.OldText());
    std::string_view exported = chunk;
    if (!exporter_.KeepsBytes()) {
        Export(chunk, last);
        exported = exported_;
    }
    new_display_.Decode(exported, last, printer_.NewText());
}

void ShownTexts::DecodeShared(std::string_view bytes, bool last) {
    TextBuffer& old_text = printer_.OldText();
    const std::size_t before = old_text.size();
    old_display_.Decode(bytes, last, old_text);
    printer_.NewText().Append(old_text.View().substr(before));
}

// The converter holds back a character cut by the end of a chunk, so exported_ always ends
// on a whole character.
void ShownTexts::Export(std::string_view chunk, bool last) {
    exported_.clear();
    exporter_.Convert(chunk, last, exported_);
}

// The result for a single match lasts only until the next such call, so it must be used at once.
std::string_view ShownTexts::Shown(std::string_view text, bool one_match_only) {
    if (one_match_only) {
        // Held by its mark alone: its address may be another text's once it is gone.
        DisplayDecoder decoder(source_);
        TextBuffer decoded;
        decoder.Decode(text, true, decoded);
        match_shown_.assign(decoded.View());
        return match_shown_;
    }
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
    // The view stays good because an unordered_map does not move its elements when it grows, and
    // none are erased here.
    last_shown_[next_shown_] = {text.data(), shown};
    next_shown_ = (next_shown_ + 1) % last_shown_.size();
    return shown;
}

void ShownTexts::CountOld(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    old_lines_ += LineBreaks(bytes, form_, old_size_, unit_start_);
    old_size_ += bytes.size();
    // A 0A that ends one call and a 00 that begins the next still count as one UTF-16LE line feed,
    // as the 0A is kept here.
    if (old_size_ % 2 != 0) {
        unit_start_ = bytes.back();
    }
}

void ShownTexts::NoteReplacement(const ReplacementMark& mark) {
    if (ShownAsChange(mark, form_)) {
        printer_.MarkChanged(old_lines_);
    }
    const std::uint64_t found_breaks = LineBreaks(mark.found, form_);
    const std::uint64_t replacement_breaks = LineBreaks(mark.replacement, form_);
    if (found_breaks == 0 && replacement_breaks == 0) {
        return;
    }
    LineGroup group;
    group.old_first = old_lines_;
    group.old_last = old_lines_ + found_breaks;
    group.new_first = old_lines_ + added_lines_;
    group.new_last = group.new_first + replacement_breaks;
    printer_.Join(group);
    added_lines_ += replacement_breaks - found_breaks;  // modulo 2^64, as intended
}

}  // namespace quorvex
