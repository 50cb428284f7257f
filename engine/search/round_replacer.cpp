#include "search/round_replacer.h"

#include <algorithm>

namespace quorvex {

void RoundReplacer::Feed(std::string_view piece, ReplacedOutput& out) {
    out.PieceStarts(piece.data(), pending_.size());
    if (!cut_off_ && !pending_.empty()) {
        piece = SettleCarried(piece, out);
    }
    if (cut_off_) {
        out.Append(piece);
        return;
    }
    if (piece.size() >= LeastRound()) {
        Process(piece, false, out);
    } else {
        pending_.append(piece);
    }
}

// Copying each piece behind the few bytes carried into it would copy the whole content once
// more: the carried bytes are joined with no more of the piece than makes a round, and the
// rest is searched where it lies. The bytes that round leaves waiting lie in the piece then,
// so they are taken from there again rather than copied.
std::string_view RoundReplacer::SettleCarried(std::string_view piece, ReplacedOutput& out) {
    const std::size_t least_round = LeastRound();
    if (pending_.size() + piece.size() < least_round) {
        pending_.append(piece);
        return {};
    }
    const std::size_t taken = std::min(piece.size(), least_round);
    joined_.assign(pending_);
    joined_.append(piece.substr(0, taken));
    Process(joined_, false, out);
    const std::string_view rest = piece.substr(taken);
    if (cut_off_ || rest.empty()) {
        return rest;
    }
    // Fewer than the search text's length, within the `taken` bytes of a round.
    const std::size_t waiting = pending_.size();
    pending_.clear();
    return piece.substr(taken - waiting);
}

void RoundReplacer::Finish(ReplacedOutput& out) {
    if (cut_off_) {
        out.Append(pending_);
    } else {
        joined_.swap(pending_);
        Process(joined_, true, out);
    }
    pending_.clear();
    cut_off_ = true;
}

}  // namespace quorvex
