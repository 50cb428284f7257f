#include "search/matcher.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "search/byte_search.h"
#include "search/lead_run.h"

namespace quorvex {
namespace {

// A round waits for at least this much content beyond the search text, so that the few
// bytes carried from one round into the next stay a small share of its work however small
// the pieces are.
constexpr std::size_t kLeastRoundExtra = 16;

// border[k]: length of the longest proper border of the first k bytes of the pattern.
std::vector<std::size_t> BorderTable(std::string_view pattern) {
    std::vector<std::size_t> border(pattern.size() + 1, 0);
    std::size_t length = 0;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        while (length > 0 && pattern[i] != pattern[length]) {
            length = border[length];
        }
        if (pattern[i] == pattern[length]) {
            ++length;
        }
        border[i + 1] = length;
    }
    return border;
}

}  // namespace

// What lasts from round to round besides the positions: the searcher (its choice of method
// depends on what it has seen) and the border table.
struct SearchState {
    explicit SearchState(std::string_view find) : searcher(find) {}
    ByteSearcher searcher;
    std::vector<std::size_t> border;
};

// One round over a buffer: the bytes carried from the last round, then the new piece.
// Positions are offsets in the buffer; `offset` is where the buffer starts in the content.
struct StreamReplacer::Round {
    Round(StreamReplacer& owner, std::string_view buffer, ReplacedOutput& out)
        : owner(owner),
          buffer(buffer),
          bytes(reinterpret_cast<const unsigned char*>(buffer.data())),
          offset(owner.pending_offset_),
          out(out),
          run_at_known(owner.lead_run_at_pending_) {
        if (owner.rule_.lead_bytes != nullptr) {
            scanner.emplace(*owner.rule_.lead_bytes);
        }
    }

    // Where matching stops in this buffer: the first zero byte, or the first U+0000 unit at
    // an even offset of the content.
    std::size_t CutOff() const {
        if (owner.rule_.units == MatchRule::Units::Bytes) {
            const void* zero = std::memchr(buffer.data(), 0, buffer.size());
            return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data())
                        : buffer.size();
        }
        for (std::size_t i = offset % 2; i + 1 < buffer.size(); i += 2) {
            if ((bytes[i] | bytes[i + 1]) == 0) {
                return i;
            }
        }
        return buffer.size();
    }

    // The length of the run of lead bytes just before `position`, counted back no further
    // than the resume point. Positions are asked for in increasing order, so each byte is
    // looked at by the backward scan at most once between two replacements.
    std::size_t LeadRunBefore(std::size_t position) {
        const std::size_t start = scanner->RunStart(bytes, known, position);
        owner.bytes_examined_ += position - start;
        const std::size_t run =
            start == known ? run_at_known + (position - known) : position - start;
        known = position;
        run_at_known = run;
        return run;
    }

    bool Accept(std::size_t position) {
        if (owner.rule_.units == MatchRule::Units::Utf16Units) {
            return (offset + position) % 2 == 0;
        }
        return !scanner || LeadRunBefore(position) % 2 == 0;
    }

    void Replace(std::size_t position) {
        out.Append(std::string_view(buffer.data() + emitted, position - emitted));
        out.Append(owner.replacement_);
        emitted = position + owner.find_.size();
        known = emitted;
        run_at_known = 0;
        ++owner.count_;
    }

    void Search(std::size_t end) {
        const std::size_t length = owner.find_.size();
        ByteSearcher& searcher = owner.search_->searcher;
        const std::size_t work_before = searcher.Work();
        std::size_t from = emitted;
        while (from + length <= end) {
            const std::size_t position = searcher.Find(buffer.data(), from, end);
            if (position == ByteSearcher::kNotFound) {
                break;
            }
            if (Accept(position)) {
                Replace(position);
                from = emitted;
            } else {
                from = ContinueAfterRejection(position, end);
            }
        }
        owner.bytes_examined_ += searcher.Work() - work_before;
    }

    // Later occurrences may overlap a rejected one. A fresh search from the next byte would
    // compare the overlapping bytes again (quadratic for a long periodic search text), so
    // the bytes after it are fed through the border table until no partial occurrence is
    // pending; returns where the plain search goes on.
    std::size_t ContinueAfterRejection(std::size_t rejected, std::size_t end) {
        const std::string& find = owner.find_;
        std::vector<std::size_t>& border = owner.search_->border;
        if (border.empty()) {
            border = BorderTable(find);
        }
        const std::size_t length = find.size();
        std::size_t state = border[length];
        std::size_t next = rejected + length;
        while (state > 0 && next < end) {
            const char byte = buffer[next++];
            while (state > 0 && byte != find[state]) {
                state = border[state];
                ++owner.bytes_examined_;
            }
            if (byte == find[state]) {
                ++state;
            }
            ++owner.bytes_examined_;
            if (state == length) {
                if (Accept(next - length)) {
                    Replace(next - length);
                    return emitted;
                }
                state = border[length];
            }
        }
        return next;
    }

    StreamReplacer& owner;
    std::string_view buffer;
    const unsigned char* bytes;
    const std::size_t offset;
    ReplacedOutput& out;
    // The result is written up to here, the resume point or the start of the buffer.
    std::size_t emitted = 0;
    std::optional<LeadRunScanner> scanner;
    std::size_t known = 0;  // the last position whose lead run is known
    std::size_t run_at_known = 0;
};

// Doubles the buffer as a string would grow, but never past the limit: the buffers passed
// on are kept for reuse, and room beyond the limit would be address space held for nothing.
// A new string is made because reserve() on the old one may round up to twice its capacity.
void ReplacedOutput::AppendBeyondRoom(std::string_view bytes) {
    const auto grow = [this](std::size_t size) {
        if (size <= buffer_->capacity()) {
            return;
        }
        std::string larger;
        larger.reserve(std::min(limit_, std::max(size, 2 * buffer_->capacity())));
        larger.append(*buffer_);
        buffer_->swap(larger);
    };
    while (buffer_->size() + bytes.size() > limit_) {
        const std::size_t room = buffer_->size() < limit_ ? limit_ - buffer_->size() : 0;
        grow(buffer_->size() + room);
        buffer_->append(bytes.data(), room);
        bytes.remove_prefix(room);
        flush_(*buffer_);
        buffer_->clear();
    }
    grow(buffer_->size() + bytes.size());
    buffer_->append(bytes);
}

StreamReplacer::StreamReplacer(std::string find, std::string replacement, const MatchRule& rule)
    : find_(std::move(find)),
      replacement_(std::move(replacement)),
      rule_(rule),
      search_(std::make_unique<SearchState>(find_)),
      cut_off_(find_.empty()) {}

StreamReplacer::~StreamReplacer() = default;

std::size_t StreamReplacer::Count() const {
    return count_;
}

std::size_t StreamReplacer::LeastRound() const {
    return 2 * find_.size() + kLeastRoundExtra;
}

void StreamReplacer::Feed(std::string_view piece, ReplacedOutput& out) {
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
std::string_view StreamReplacer::SettleCarried(std::string_view piece, ReplacedOutput& out) {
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

void StreamReplacer::Finish(ReplacedOutput& out) {
    if (cut_off_) {
        out.Append(pending_);
    } else {
        joined_.swap(pending_);
        Process(joined_, true, out);
    }
    pending_.clear();
    cut_off_ = true;
}

void StreamReplacer::Feed(std::string_view piece, std::string& out) {
    ReplacedOutput whole(out);
    Feed(piece, whole);
}

void StreamReplacer::Finish(std::string& out) {
    ReplacedOutput whole(out);
    Finish(whole);
}

void StreamReplacer::Process(std::string_view buffer, bool last, ReplacedOutput& out) {
    // A UTF-16 unit cut by the end of the buffer waits for the next round: whether it is
    // U+0000, where matching stops, is not known yet.
    std::string_view searchable = buffer;
    if (!last && rule_.units == MatchRule::Units::Utf16Units &&
        (pending_offset_ + buffer.size()) % 2 != 0) {
        searchable.remove_suffix(1);
    }
    Round round(*this, searchable, out);
    const std::size_t cut_off = round.CutOff();
    round.Search(cut_off);
    if (last || cut_off < searchable.size()) {
        out.Append(buffer.substr(round.emitted));
        cut_off_ = cut_off < searchable.size();
        pending_.clear();
        return;
    }
    // An occurrence may still start in the last length - 1 bytes; they wait for more.
    std::size_t keep_from = searchable.size() - (find_.size() - 1);
    if (keep_from <= round.emitted) {
        keep_from = round.emitted;
        lead_run_at_pending_ = 0;
    } else if (round.scanner) {
        lead_run_at_pending_ = round.LeadRunBefore(keep_from);
    }
    out.Append(buffer.substr(round.emitted, keep_from - round.emitted));
    pending_.assign(buffer.substr(keep_from));
    pending_offset_ += keep_from;
}

}  // namespace quorvex
