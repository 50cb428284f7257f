#include "search/pairs_replacer.h"

#include <algorithm>
#include <optional>

#include "search/lead_run.h"

namespace quorvex {
namespace {

// The pairs whose search text can be found at all under the rule.
std::vector<EncodedPair> Findable(const std::vector<EncodedPair>& pairs, const MatchRule& rule) {
    std::vector<EncodedPair> findable;
    for (const EncodedPair& pair : pairs) {
        if (!EndsInsideFourByteSequence(pair.find, rule)) {
            findable.push_back(pair);
        }
    }
    return findable;
}

std::vector<std::string> FindTexts(const std::vector<EncodedPair>& pairs) {
    std::vector<std::string> finds;
    finds.reserve(pairs.size());
    for (const EncodedPair& pair : pairs) {
        finds.push_back(pair.find);
    }
    return finds;
}

// A round waits for at least this much content beyond twice the longest text, so that the
// bytes carried from one round into the next stay a small share of its work.
constexpr std::size_t kLeastRoundExtra = 16;

// Positions are named a block at a time, so that their list stays small whatever the size
// of a piece; each block reads up to the longest text's length beyond its end once more.
constexpr std::size_t kLeastBlock = std::size_t{1} << 16;

}  // namespace

PairsReplacer::PairsReplacer(const std::vector<EncodedPair>& pairs, const MatchRule& rule)
    : PairsReplacer(Findable(pairs, rule), pairs, rule) {}

// With no findable pair the automaton is made of them all, for its length alone: the
// content is passed on as it is.
PairsReplacer::PairsReplacer(const std::vector<EncodedPair>& findable,
                             const std::vector<EncodedPair>& pairs, const MatchRule& rule)
    : texts_(FindTexts(findable.empty() ? pairs : findable)),
      rule_(rule),
      nothing_to_find_(findable.empty()) {
    cut_off_ = nothing_to_find_;
    if (rule_.lead_bytes != nullptr) {
        lead_scanner_.emplace(*rule_.lead_bytes, rule_.four_byte_sequences);
    }
    for (const EncodedPair& pair : findable) {
        finds_.push_back(pair.find);
        replacements_.push_back(pair.replacement);
        find_lengths_.push_back(pair.find.size());
    }
}

std::size_t PairsReplacer::LeastRound() const {
    return 2 * texts_.LongestText() + kLeastRoundExtra;
}

void PairsReplacer::FindCandidates(const unsigned char* bytes, std::size_t from, std::size_t to,
                                   std::size_t read_end) {
    candidates_.clear();
    bytes_examined_ += read_end - from;
    StartingTexts::State state = StartingTexts::Start();
    for (std::size_t i = read_end; i > to;) {
        state = texts_.Step(state, bytes[--i], bytes_examined_);
    }
    for (std::size_t i = to; i > from;) {
        state = texts_.Step(state, bytes[--i], bytes_examined_);
        const std::int32_t text = texts_.LongestStartingHere(state);
        if (text != StartingTexts::kNone) {
            candidates_.emplace_back(i, text);
        }
    }
}

void PairsReplacer::Process(std::string_view buffer, bool last, ReplacedOutput& out) {
    // A UTF-16 unit cut by the end of the buffer waits for the next round: whether it is
    // U+0000, where matching stops, is not known yet.
    std::string_view searchable = buffer;
    const bool utf16 = rule_.units == MatchRule::Units::Utf16Units;
    if (!last && utf16 && (pending_offset_ + buffer.size()) % 2 != 0) {
        searchable.remove_suffix(1);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    const std::size_t cut_off = CutOffIn(searchable, pending_offset_, rule_);
    const bool ends = last || cut_off < searchable.size();
    // An occurrence may still start in the last longest - 1 bytes; they wait for more.
    const std::size_t unsure = texts_.LongestText() - 1;
    const std::size_t settled = ends ? cut_off : cut_off - std::min(cut_off, unsure);

    std::optional<LeadRunCursor> lead_runs;
    if (rule_.lead_bytes != nullptr) {
        lead_runs.emplace(*lead_scanner_, lead_run_at_pending_);
    }
    const auto accept = [&](std::size_t position) {
        if (utf16) {
            return (pending_offset_ + position) % 2 == 0;
        }
        return !lead_runs || lead_runs->RunBefore(bytes, position, bytes_examined_) % 2 == 0;
    };
    std::size_t emitted = 0;
    const std::size_t block = std::max(kLeastBlock, 4 * texts_.LongestText());
    for (std::size_t block_start = 0; block_start < settled; block_start += block) {
        const std::size_t from = std::max(block_start, emitted);
        const std::size_t to = std::min(block_start + block, settled);
        if (from >= to) {
            continue;
        }
        FindCandidates(bytes, from, to, std::min(to + unsure, cut_off));
        for (auto candidate = candidates_.rbegin(); candidate != candidates_.rend(); ++candidate) {
            const auto [position, text] = *candidate;
            if (position < emitted || !accept(position)) {
                continue;
            }
            out.Append(buffer.substr(emitted, position - emitted));
            out.AppendReplacement(finds_[text], replacements_[text]);
            emitted = position + find_lengths_[text];
            if (lead_runs) {
                lead_runs->RestartAt(emitted);
            }
            ++count_;
        }
    }
    if (ends) {
        out.Append(buffer.substr(emitted));
        cut_off_ = cut_off < searchable.size();
        pending_.clear();
        return;
    }
    std::size_t keep_from = settled;
    if (keep_from <= emitted) {
        keep_from = emitted;
        lead_run_at_pending_ = 0;
    } else if (lead_runs) {
        lead_run_at_pending_ = lead_runs->RunBefore(bytes, keep_from, bytes_examined_);
    }
    out.Append(buffer.substr(emitted, keep_from - emitted));
    pending_.assign(buffer.substr(keep_from));
    pending_offset_ += keep_from;
}

}  // namespace quorvex
