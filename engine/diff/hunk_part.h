#pragma once

#include <cstdint>
#include <string_view>

namespace quorvex {

// A stretch of a hunk shown on its own: the whole hunk, or a run of its lines that begins
// with a line no replacement touched, where the old and the new text stand at the start of
// a line alike, so that the lines can be replaced and decoded again from there as from the
// hunk's start. Only a hunk's first part writes its header (and the file's first hunk the
// file's header).
struct HunkPart {
    bool first_of_file = false;
    bool first_of_hunk = false;
    // The hunk's header: its lines in the old and the new text, counted from 0.
    std::uint64_t old_first = 0;
    std::uint64_t old_lines = 0;
    std::uint64_t new_first = 0;
    std::uint64_t new_lines = 0;
    // The content bytes of the part's lines.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool loses = false;         // the export loses something in the hunk
    bool past_cut_off = false;  // begins past the content's first zero: nothing is replaced
};

// Where a part's content comes from: the file, or a copy of it taken earlier.
class PartContent {
  public:
    virtual ~PartContent() = default;
    // The content bytes [at, at + size), valid until the next call.
    virtual std::string_view Read(std::uint64_t at, std::size_t size) = 0;
};

}  // namespace quorvex
