#include "diff/hunk_plan.h"

#include <utility>

namespace quorvex {
namespace {

constexpr std::size_t kContext = 3;
// The most cuts a hunk keeps: past them, every other one is dropped and the rest are twice
// as far apart, so that a hunk as long as any file is planned in the same memory.
constexpr std::size_t kMostCuts = 4096;

}  // namespace

void HunkPlanner::Same(std::uint64_t begin, std::uint64_t end) {
    ++old_line_;
    ++new_line_;
    if (!in_hunk_) {
        leading_.push_back({begin, end});
        if (leading_.size() > kContext) {
            leading_.pop_front();
        }
        return;
    }
    trailing_.push_back({begin, end});
    MayCut(begin);
    if (trailing_.size() <= 2 * kContext) {
        return;
    }
    // Too far from the last change for one hunk: this one ends with its context, and the
    // last lines wait as the context of the next.
    Close(kContext);
    while (trailing_.size() > kContext) {
        trailing_.pop_front();
    }
    std::swap(leading_, trailing_);
    trailing_.clear();
}

void HunkPlanner::Changed(std::uint64_t begin, std::uint64_t end, std::uint64_t old_lines,
                          std::uint64_t new_lines, bool loses) {
    if (!in_hunk_) {
        in_hunk_ = true;
        const auto leading = static_cast<std::uint64_t>(leading_.size());
        hunk_ = PlannedHunk{old_line_ - leading,
                            leading,
                            new_line_ - leading,
                            leading,
                            leading_.empty() ? begin : leading_.front().begin,
                            end,
                            false,
                            {}};
        leading_.clear();
        cut_apart_ = part_size_;
    }
    const auto trailing = static_cast<std::uint64_t>(trailing_.size());
    hunk_.old_lines += trailing + old_lines;
    hunk_.new_lines += trailing + new_lines;
    hunk_.content_end = end;
    hunk_.loses = hunk_.loses || loses;
    trailing_.clear();
    old_line_ += old_lines;
    new_line_ += new_lines;
}

void HunkPlanner::Finish() {
    if (in_hunk_) {
        Close(std::min(trailing_.size(), kContext));
    }
}

void HunkPlanner::Close(std::size_t trailing_kept) {
    if (trailing_kept > 0) {
        hunk_.old_lines += trailing_kept;
        hunk_.new_lines += trailing_kept;
        hunk_.content_end = trailing_[trailing_kept - 1].end;
    }
    in_hunk_ = false;
    std::erase_if(hunk_.cuts, [this](std::uint64_t cut) { return cut >= hunk_.content_end; });
    hunk_found_(hunk_);
}

void HunkPlanner::MayCut(std::uint64_t begin) {
    if (part_size_ == 0) {
        return;
    }
    const std::uint64_t last = hunk_.cuts.empty() ? hunk_.content_begin : hunk_.cuts.back();
    if (begin - last < cut_apart_) {
        return;
    }
    hunk_.cuts.push_back(begin);
    if (hunk_.cuts.size() >= kMostCuts) {
        std::vector<std::uint64_t> kept;
        for (std::size_t i = 1; i < hunk_.cuts.size(); i += 2) {
            kept.push_back(hunk_.cuts[i]);
        }
        hunk_.cuts = std::move(kept);
        cut_apart_ *= 2;
    }
}

}  // namespace quorvex
