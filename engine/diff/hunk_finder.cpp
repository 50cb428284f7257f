#include "diff/hunk_finder.h"

#include <algorithm>
#include <cstring>

namespace quorvex {

HunkFinder::HunkFinder(const Encoding& source, const Encoding& target, bool mark,
                       HunkPlanner& planner)
    : form_(source.BytesForm()),
      source_(source),
      target_(target),
      exporter_(source, target, mark),
      exporting_(!exporter_.KeepsBytes()),
      planner_(planner) {}

void HunkFinder::Take(std::string_view chunk, bool last) {
    parts_.Split(
        chunk, last, [this](std::string_view bytes) { Between(bytes); },
        [this](const ReplacementMark& mark) { Replaced(mark); });
    if (last) {
        EndContent();
    }
    SettleChunk(last);
    if (last) {
        planner_.Finish();
    }
}

void HunkFinder::SettleChunk(bool last) {
    const ConversionLosses before = exporter_.Losses();
    if (exporting_) {
        export_changes_ = export_changes_ || IsUtf16(form_) ||
                          std::any_of(chunk_new_.begin(), chunk_new_.end(),
                                      [](char byte) { return (byte & 0x80) != 0; });
        exported_.clear();
        exporter_.Convert(chunk_new_, last, exported_);
    }
    const bool lost = exporter_.Losses() != before;
    std::size_t from = 0;
    for (EndedGroup& group : ended_) {
        bool loses = false;
        // The content's last group may lose all it holds: an export that leaves out the
        // characters of an unended last line leaves no line.
        if (lost || (from == 0 && carried_may_lose_) || (group.last && exporting_)) {
            // Exported again on its own, from its first line: a group begins a line.
            const std::string_view own =
                std::string_view(chunk_new_).substr(from, group.new_end - from);
            const Probe probe = ExportAlone(from == 0 ? carried_ + std::string(own) : own);
            loses = probe.loses;
            if (group.last) {
                // Counted in what the export writes (a line break is never left out).
                const std::string& text = probe.exported;
                group.new_lines = LineBreaks(text, Encoding::Form::Utf8) +
                                  (!text.empty() && text.back() != '\n' ? 1 : 0);
            }
        }
        if (group.changed || loses) {
            planner_.Changed(group.begin, group.end, group.old_lines, group.new_lines, loses);
        } else {
            planner_.Same(group.begin, group.end);
        }
        if (from == 0) {
            carried_.clear();
            carried_may_lose_ = false;
        }
        from = group.new_end;
    }
    if (exporting_) {
        if (from == 0) {
            carried_may_lose_ = carried_may_lose_ || lost;
        } else {
            carried_may_lose_ = lost;
        }
        carried_.append(std::string_view(chunk_new_).substr(from));
    }
    ended_.clear();
    chunk_new_.clear();
}

HunkFinder::Probe HunkFinder::ExportAlone(std::string_view new_bytes) const {
    ContentExporter exporter(source_, target_);
    Probe probe;
    exporter.Convert(new_bytes, true, probe.exported);
    probe.loses = exporter.Losses() != ConversionLosses{};
    return probe;
}

void HunkFinder::Between(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (!cut_off_) {
        LookForCutOff(bytes);
    }
    if (IsUtf16(form_)) {
        BetweenUnits(bytes);
        return;
    }
    const char* const data = bytes.data();
    const auto next_break = [&](std::size_t from) {
        return static_cast<const char*>(std::memchr(data + from, '\n', bytes.size() - from));
    };
    const char* line_break = next_break(0);
    if (line_break == nullptr) {
        AddPart(bytes, bytes);
        return;
    }
    // The first line ends the group open before it; each line after it is a group of its
    // own, alike in both texts, and the most common thing a file holds: told at once.
    std::size_t from = static_cast<std::size_t>(line_break - data) + 1;
    AddPart(bytes.substr(0, from), bytes.substr(0, from));
    EndGroup();
    const std::size_t new_base = chunk_new_.size() - from;  // where bytes[0] stands in it
    if (exporting_) {
        chunk_new_.append(bytes.substr(from));
    }
    for (; (line_break = next_break(from)) != nullptr;) {
        const std::size_t end = static_cast<std::size_t>(line_break - data) + 1;
        const std::uint64_t begin = position_;
        position_ += end - from;
        Tell({begin, position_, 1, 1, false, new_base + end, false});
        from = end;
    }
    group_.begin = position_;
    const std::size_t rest = bytes.size() - from;
    if (rest > 0) {
        // Begins the next group, with no line break: as AddPart would count it.
        group_.old_size += rest;
        group_.new_size += rest;
        group_.old_ends_with_break = false;
        group_.new_ends_with_break = false;
        position_ += rest;
    }
}

void HunkFinder::BetweenUnits(std::string_view bytes) {
    std::size_t from = 0;
    ForEachUnitEnd(bytes, position_, unit_start_, [&](std::size_t i, char first, char second) {
        if (UnitIs(form_, first, second, '\n')) {
            const std::string_view line = bytes.substr(from, i + 1 - from);
            AddPart(line, line);
            EndGroup();
            from = i + 1;
        }
        return false;
    });
    const std::string_view rest = bytes.substr(from);
    AddPart(rest, rest);
}

void HunkFinder::Replaced(const ReplacementMark& mark) {
    group_.changed = group_.changed || ShownAsChange(mark, form_);
    group_.old_breaks += LineBreaks(mark.found, form_);
    group_.new_breaks += LineBreaks(mark.replacement, form_);
    AddPart(mark.found, mark.replacement);
}

void HunkFinder::AddPart(std::string_view old_bytes, std::string_view new_bytes) {
    // Both parts begin at the same place in their contents, or at places alike in UTF-16
    // units (replacements are whole units).
    const bool odd = position_ % 2 != 0;
    if (!new_bytes.empty()) {
        group_.new_size += new_bytes.size();
        group_.new_ends_with_break = EndsWithBreak(new_bytes, odd);
        if (exporting_) {
            chunk_new_.append(new_bytes);
        }
    }
    if (!old_bytes.empty()) {
        group_.old_size += old_bytes.size();
        group_.old_ends_with_break = EndsWithBreak(old_bytes, odd);
        position_ += old_bytes.size();
        if (position_ % 2 != 0) {
            unit_start_ = old_bytes.back();
        }
    }
}

// `odd`: the bytes begin in the middle of a UTF-16 unit, whose first byte is unit_start_.
bool HunkFinder::EndsWithBreak(std::string_view bytes, bool odd) const {
    if (!IsUtf16(form_)) {
        return bytes.back() == '\n';
    }
    if ((odd ? 1 : 0) + bytes.size() < 2 || (bytes.size() + (odd ? 1 : 0)) % 2 != 0) {
        return false;
    }
    const char first = bytes.size() >= 2 ? bytes[bytes.size() - 2] : unit_start_;
    return UnitIs(form_, first, bytes.back(), '\n');
}

// Ends the group at a line break of bytes alike: its old lines end there, and so do its new.
void HunkFinder::EndGroup() {
    Tell({group_.begin, position_, 1 + group_.old_breaks, 1 + group_.new_breaks, group_.changed,
          chunk_new_.size(), false});
    group_ = Group{};
    group_.begin = position_;
}

// Without an export that may lose something, a group is told as soon as it ends.
void HunkFinder::Tell(const EndedGroup& group) {
    if (exporting_) {
        ended_.push_back(group);
    } else if (group.changed) {
        planner_.Changed(group.begin, group.end, group.old_lines, group.new_lines, false);
    } else {
        planner_.Same(group.begin, group.end);
    }
}

// The last group ends with the content, with a line break or not.
void HunkFinder::EndContent() {
    const std::uint64_t old_lines =
        group_.old_breaks + (group_.old_size > 0 && !group_.old_ends_with_break ? 1 : 0);
    const std::uint64_t new_lines =
        group_.new_breaks + (group_.new_size > 0 && !group_.new_ends_with_break ? 1 : 0);
    if (old_lines > 0 || new_lines > 0) {
        Tell({group_.begin, position_, old_lines, new_lines, group_.changed, chunk_new_.size(),
              true});
    }
}

void HunkFinder::LookForCutOff(std::string_view bytes) {
    const std::uint64_t base = position_;
    if (!IsUtf16(form_)) {
        if (const void* zero = std::memchr(bytes.data(), '\0', bytes.size())) {
            cut_off_ =
                base + static_cast<std::uint64_t>(static_cast<const char*>(zero) - bytes.data());
        }
        return;
    }
    ForEachUnitEnd(bytes, base, unit_start_, [&](std::size_t i, char first, char second) {
        if (first == '\0' && second == '\0') {
            cut_off_ = base + i - 1;
        }
        return cut_off_.has_value();
    });
}

}  // namespace quorvex
