#pragma once

#include <optional>
#include <string>

#include "diff/hunk_plan.h"
#include "diff/replaced_parts.h"
#include "text/export_content.h"

namespace quorvex {

// The first pass of a file's diff: finds the lines a conversion changes, from a replacer's
// result chunk by chunk, and hands them to a HunkPlanner, decoding nothing. A line is
// changed when a replacement shown as a change touches it (ShownAsChange), or when the
// export loses a character of it; lines joined by a replacement that takes or brings line
// breaks change together.
//
// The export goes a chunk at a time; only a chunk in which it lost something is exported
// again a group of lines at a time, to tell which lost it.
class HunkFinder {
  public:
    // `mark`: the export begins with the target's byte-order mark.
    HunkFinder(const Encoding& source, const Encoding& target, bool mark, HunkPlanner& planner);

    std::vector<ReplacementMark>& Marks() { return parts_.Marks(); }
    // The next chunk of the result; `last` once the content has ended.
    void Take(std::string_view chunk, bool last);

    // Where the content's first zero (byte, or UTF-16 unit) is, past which nothing is
    // replaced; none when there is none.
    std::optional<std::uint64_t> CutOff() const { return cut_off_; }
    const ContentExporter& Exporter() const { return exporter_; }
    // True when the export writes some byte other than the one it is given.
    bool ExportChangesBytes() const { return export_changes_; }

  private:
    // Bytes the old and the new content hold alike; a line break in them ends a group.
    void Between(std::string_view bytes);
    void BetweenUnits(std::string_view bytes);
    void Replaced(const ReplacementMark& mark);
    // Both contents go on with `old_bytes` and `new_bytes`.
    void AddPart(std::string_view old_bytes, std::string_view new_bytes);
    void EndGroup();
    void EndContent();
    // Exports the chunk's new bytes and tells the planner of the groups that ended in it.
    void SettleChunk(bool last);
    // The export of a group's new bytes on their own.
    struct Probe {
        bool loses = false;
        std::string exported;
    };
    Probe ExportAlone(std::string_view new_bytes) const;
    bool EndsWithBreak(std::string_view bytes, bool odd) const;
    void LookForCutOff(std::string_view bytes);

    Encoding::Form form_;
    Encoding source_;
    Encoding target_;
    ContentExporter exporter_;
    bool exporting_;
    HunkPlanner& planner_;
    ReplacedParts parts_;
    std::uint64_t position_ = 0;  // old content bytes taken so far
    char unit_start_ = 0;         // the first byte of a UTF-16 unit cut by the last part
    std::optional<std::uint64_t> cut_off_;
    bool export_changes_ = false;
    std::string exported_;  // scratch: what the export wrote, not needed

    // The groups that ended in the chunk, told once its export shows what they lost.
    struct EndedGroup {
        std::uint64_t begin;
        std::uint64_t end;
        std::uint64_t old_lines;
        std::uint64_t new_lines;
        bool changed;
        std::size_t new_end;  // where its new bytes end in chunk_new_
        bool last;            // the content's last group, ended by the content's end
    };
    void Tell(const EndedGroup& group);
    std::vector<EndedGroup> ended_;
    std::string chunk_new_;          // the chunk's new bytes, when they are exported
    std::string carried_;            // the new bytes of the open group from chunks before
    bool carried_may_lose_ = false;  // a loss in those chunks no ended group explained

    // The group of lines since the last line break of bytes alike.
    struct Group {
        std::uint64_t begin = 0;
        bool changed = false;
        std::uint64_t old_breaks = 0;  // in found texts
        std::uint64_t new_breaks = 0;  // in replacements
        std::uint64_t old_size = 0;
        std::uint64_t new_size = 0;
        bool old_ends_with_break = false;
        bool new_ends_with_break = false;
    } group_;
};

}  // namespace quorvex
