/*
 * Packs found lines into shared buffers, where each line starts at the end of the one before.
 */
#include "run/held_lines.h"

namespace quorvex {

void HeldLines::Add(const FoundLine& line) {
    texts_.append(line.text);
    ranges_.insert(ranges_.end(), line.occurrences.begin(), line.occurrences.end());
    // Comes after both appends, so that the sizes are this line's ends.
    lines_.push_back({line.number, texts_.size(), ranges_.size()});
}

void HeldLines::Clear() {
    texts_.clear();
    ranges_.clear();
    lines_.clear();
}

}  // namespace quorvex
