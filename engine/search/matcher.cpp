#include "search/matcher.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "search/byte_search.h"
#include "search/lead_run.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

// The bytes compared for candidates the block search may spend beyond twice the bytes it
// scanned before it hands over to the plain search (which can turn to a linear method).
constexpr std::size_t kBlockCompareAllowance = 4096;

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
    // The block search's bytes scanned and compared over all rounds, and whether its false
    // candidates cost too much: then it is left to the plain search for good, as the
    // searcher leaves its filter, so that work stays linear however small the rounds.
    std::size_t block_scanned = 0;
    std::size_t block_compared = 0;
    bool blocks_too_costly = false;
};

// One round over a buffer: the bytes carried from the last round, then the new piece.
// Positions are offsets in the buffer; `offset` is where the buffer starts in the content.
struct StreamReplacer::Round {
    Round(StreamReplacer& owner, std::string_view buffer, ReplacedOutput& out)
        : owner(owner),
          buffer(buffer),
          bytes(reinterpret_cast<const unsigned char*>(buffer.data())),
          offset(owner.pending_offset_),
          out(out) {
        if (owner.rule_.lead_bytes != nullptr) {
            lead_runs.emplace(*owner.lead_scanner_, owner.lead_run_at_pending_);
        }
    }

    std::size_t CutOff() const { return CutOffIn(buffer, offset, owner.rule_); }

    std::size_t LeadRunBefore(std::size_t position) {
        return lead_runs->RunBefore(bytes, position, owner.bytes_examined_);
    }

    bool Accept(std::size_t position) {
        if (owner.rule_.units == MatchRule::Units::Utf16Units) {
            return (offset + position) % 2 == 0;
        }
        return !lead_runs || LeadRunBefore(position) % 2 == 0;
    }

    void Replace(std::size_t position) {
        out.Append(std::string_view(buffer.data() + emitted, position - emitted));
        out.AppendReplacement(owner.find_, owner.replacement_);
        emitted = position + owner.find_.size();
        if (lead_runs) {
            lead_runs->RestartAt(emitted);
        }
        ++owner.count_;
    }

#if defined(__SSE2__)
    // One pass over sixteen positions at a time that finds every candidate of the block
    // (its first and last byte match) and the first zero byte together, and replaces each
    // occurrence without leaving the pass. For a byte rule and a search text of two bytes
    // or more without a zero byte. Returns the cut-off once it is known: the first zero
    // byte, or the end of the buffer when there is none; kNotFound when it handed over to
    // the plain search: at a rejected occurrence (the border table's work) or when false
    // candidates cost too much. `resume` is where the plain search goes on either way: the
    // last bytes, fewer than a block, are its.
    std::size_t SearchBlocks(std::size_t& resume) {
        SearchState& state = *owner.search_;
        if (state.blocks_too_costly) {
            resume = emitted;
            return ByteSearcher::kNotFound;
        }
        const std::string& find = owner.find_;
        const std::size_t length = find.size();
        const char* const data = buffer.data();
        const std::size_t size = buffer.size();
        const __m128i first = _mm_set1_epi8(find.front());
        const __m128i last = _mm_set1_epi8(find.back());
        const __m128i zero = _mm_setzero_si128();
        const std::size_t start = emitted;
        std::size_t compared = 0;
        std::size_t i = start;
        const auto handed_over = [&](std::size_t at, std::size_t result) {
            owner.bytes_examined_ += (i - start) + compared;
            state.block_scanned += i - start;
            state.block_compared += compared;
            resume = at;
            return result;
        };
        for (; i + length + 15 <= size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i ends =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + length - 1));
            const auto zeros =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
            auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(ends, last))));
            const std::size_t cut_off =
                zeros != 0 ? i + static_cast<std::size_t>(__builtin_ctz(zeros)) : size;
            for (; candidates != 0; candidates &= candidates - 1) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(candidates));
                if (at < emitted) {
                    continue;  // inside the occurrence just replaced
                }
                if (at + length > cut_off) {
                    break;
                }
                compared += length;
                if (length > 2 && std::memcmp(data + at + 1, find.data() + 1, length - 2) != 0) {
                    continue;
                }
                if (!Accept(at)) {
                    return handed_over(at, ByteSearcher::kNotFound);
                }
                Replace(at);
            }
            if (zeros != 0) {
                i += 16;
                return handed_over(emitted, cut_off);
            }
            if (state.block_compared + compared >
                2 * (state.block_scanned + i + 16 - start) + kBlockCompareAllowance) {
                state.blocks_too_costly = true;
                i += 16;
                return handed_over(std::max(i, emitted), ByteSearcher::kNotFound);
            }
        }
        const void* zero_byte = std::memchr(data + i, 0, size - i);
        const std::size_t cut_off =
            zero_byte != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(zero_byte) - data)
                : size;
        owner.bytes_examined_ += size - i;
        return handed_over(std::max(i, emitted), cut_off);
    }
#endif

    void Search(std::size_t end) {
        Search(emitted, end);
    }

    void Search(std::size_t from, std::size_t end) {
        const std::size_t length = owner.find_.size();
        ByteSearcher& searcher = owner.search_->searcher;
        const std::size_t work_before = searcher.Work();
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
    std::optional<LeadRunCursor> lead_runs;
};

StreamReplacer::StreamReplacer(std::string find, std::string replacement, const MatchRule& rule)
    : find_(std::move(find)),
      replacement_(std::move(replacement)),
      rule_(rule),
      search_(std::make_unique<SearchState>(find_)),
      nothing_to_find_(find_.empty() || EndsInsideFourByteSequence(find_, rule_)) {
    cut_off_ = nothing_to_find_;
    if (rule_.lead_bytes != nullptr) {
        lead_scanner_.emplace(*rule_.lead_bytes, rule_.four_byte_sequences);
    }
    blocks_allowed_ = rule_.units == MatchRule::Units::Bytes && find_.size() >= 2 &&
                      find_.find('\0') == std::string::npos;
}

StreamReplacer::~StreamReplacer() = default;

void StreamReplacer::Restart() {
    RestartRounds();
    cut_off_ = nothing_to_find_;
    pending_offset_ = 0;
    lead_run_at_pending_ = 0;
}

std::size_t StreamReplacer::Count() const {
    return count_;
}

std::size_t StreamReplacer::LeastRound() const {
    return 2 * find_.size() + kLeastRoundExtra;
}

// The block search where the rule and the search text allow it, the plain search for the
// rest; returns the cut-off.
std::size_t StreamReplacer::SearchRound(Round& round) {
#if defined(__SSE2__)
    if (blocks_allowed_) {
        std::size_t resume = 0;
        std::size_t cut_off = round.SearchBlocks(resume);
        if (cut_off == ByteSearcher::kNotFound) {
            cut_off = round.CutOff();
        }
        round.Search(resume, cut_off);
        return cut_off;
    }
#endif
    const std::size_t cut_off = round.CutOff();
    round.Search(cut_off);
    return cut_off;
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
    const std::size_t cut_off = SearchRound(round);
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
    } else if (round.lead_runs) {
        lead_run_at_pending_ = round.LeadRunBefore(keep_from);
    }
    out.Append(buffer.substr(round.emitted, keep_from - round.emitted));
    pending_.assign(buffer.substr(keep_from));
    pending_offset_ += keep_from;
}

}  // namespace quorvex
