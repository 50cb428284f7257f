#include "search/pairs_replacer.h"

#include <algorithm>
#include <limits>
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

// A block worked in place is walked from two places once each half would have this much.
constexpr std::size_t kLeastHalf = 32;

// How much work the prefix kernel may spend in a block before the automaton takes the rest:
// `slack` and `per_byte` for every byte it has passed; after a fallback the automaton keeps
// the content for `retry_factor` bytes for each byte examined beyond that, so the work spent
// in vain stays a small share of the whole.
struct Budget {
    std::size_t per_byte;
    std::size_t slack;
    std::size_t retry_factor;
};

// Real text costs the prefix kernel one to two bytes examined per byte; the automaton one
// and its failure links.
Budget BudgetOf(PairsReplacer::Kernel kernel, std::size_t longest) {
    switch (kernel) {
        case PairsReplacer::Kernel::Prefix:
            return {0, std::numeric_limits<std::size_t>::max() / 2, 0};
        case PairsReplacer::Kernel::Switching:
            return {0, 0, 0};
        default:
            return {3, 4 * longest + 64, 8};
    }
}

}  // namespace

struct PairsReplacer::Round {
    std::string_view buffer;
    const unsigned char* bytes;
    std::size_t cut_off;
    bool utf16;
    ReplacedOutput& out;
    LeadRunCursor* lead_runs;  // with lead bytes
    std::size_t emitted = 0;
};

PairsReplacer::PairsReplacer(const std::vector<EncodedPair>& pairs, const MatchRule& rule,
                             Kernel kernel)
    : PairsReplacer(Findable(pairs, rule), pairs, rule, kernel) {}

// With no findable pair the automaton is made of them all, for its length alone: the
// content is passed on as it is.
PairsReplacer::PairsReplacer(const std::vector<EncodedPair>& findable,
                             const std::vector<EncodedPair>& pairs, const MatchRule& rule,
                             Kernel kernel)
    : kernel_(kernel),
      texts_(FindTexts(findable.empty() ? pairs : findable)),
      rule_(rule),
      nothing_to_find_(findable.empty()) {
    cut_off_ = nothing_to_find_;
    if (rule_.lead_bytes != nullptr) {
        lead_scanner_.emplace(*rule_.lead_bytes, rule_.four_byte_sequences);
    }
    for (const EncodedPair& pair : findable) {
        finds_.push_back(pair.find);
        replacements_.push_back(pair.replacement);
    }
    for (std::size_t i = 0; i < finds_.size(); ++i) {
        texts_of_pair_.emplace_back(finds_[i], replacements_[i]);
    }
    same_lengths_ = std::all_of(finds_.begin(), finds_.end(), [&](const std::string& find) {
        return find.size() == replacements_[&find - finds_.data()].size();
    });
    if (kernel_ != Kernel::Automaton && !nothing_to_find_) {
        prefixes_.emplace(finds_);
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

// Inlined: the prefix kernel replaces at nearly every other character of some texts.
[[gnu::always_inline]] inline void PairsReplacer::Emit(Round& round, std::size_t position,
                                                       std::int32_t text, std::size_t length) {
    const auto& [find, replacement] = texts_of_pair_[text];
    round.out.Append(round.buffer.substr(round.emitted, position - round.emitted));
    round.out.AppendReplacement(find, replacement);
    round.emitted = position + length;
    ++count_;
}

void PairsReplacer::ReplaceByAutomaton(Round& round, std::size_t from, std::size_t to) {
    const auto accept = [&](std::size_t position) {
        if (round.utf16) {
            return (pending_offset_ + position) % 2 == 0;
        }
        return round.lead_runs == nullptr ||
               round.lead_runs->RunBefore(round.bytes, position, bytes_examined_) % 2 == 0;
    };
    const std::size_t unsure = texts_.LongestText() - 1;
    FindCandidates(round.bytes, from, to, std::min(to + unsure, round.cut_off));
    for (auto candidate = candidates_.rbegin(); candidate != candidates_.rend(); ++candidate) {
        const auto [position, text] = *candidate;
        if (position >= round.emitted && accept(position)) {
            Emit(round, position, text, texts_of_pair_[text].first.size());
            if (round.lead_runs != nullptr) {
                round.lead_runs->RestartAt(round.emitted);
            }
        }
    }
}

std::size_t PairsReplacer::FirstStart(Round& round, std::size_t from, std::size_t to) {
    if (round.utf16) {
        return from + (pending_offset_ + from) % 2;
    }
    if (round.lead_runs == nullptr) {
        return from;
    }
    std::size_t phase = round.lead_runs->RunBefore(round.bytes, from, bytes_examined_);
    if (!lead_scanner_->FourByte()) {
        return from + phase % 2;
    }
    std::size_t at = from;
    for (; phase % 2 != 0 && at < to; ++at) {
        phase = lead_scanner_->NextPhase(phase, round.bytes[at]);
    }
    return at;
}

template <typename NextStart>
std::size_t PairsReplacer::PrefixLoop(Round& round, std::size_t at, std::size_t to,
                                      NextStart next_start) {
    char* const in_place =
        same_lengths_ ? round.out.InPlaceAt(round.buffer.data() + round.emitted) : nullptr;
    if (in_place != nullptr) {
        return PrefixWalk<true>(round, at, to, next_start, in_place - round.emitted);
    }
    return PrefixWalk<false>(round, at, to, next_start, nullptr);
}

// The run of lead bytes just before `middle` tells whether a character starts there: it does
// after an even run. The run is looked for no further back than an eighth of the block, so
// that the bytes it reads stay a small share of those the walks pass; GB18030's phases
// would be read forward through the run again, so a block of it is walked once.
std::size_t PairsReplacer::SecondWalkStart(Round& round, std::size_t from, std::size_t middle,
                                           std::size_t to) {
    if (round.utf16) {
        return middle + (pending_offset_ + middle) % 2;
    }
    if (round.lead_runs == nullptr) {
        return middle;
    }
    if (lead_scanner_->FourByte()) {
        return to;
    }
    const std::size_t floor = std::max(from, middle - (to - from) / 8);
    const std::size_t start = lead_scanner_->RunStart(round.bytes, floor, middle);
    bytes_examined_ += middle - start;
    if (start == floor && floor != from) {
        return to;
    }
    return middle + (middle - start) % 2;
}

// The count of bytes examined is kept in a local while the loop runs: through the member,
// every store to it could be a store to the tables, which would then be read again. The
// same holds for the round's fields, the tables' places (PrefixTexts::Probe) and, in place,
// the count and the end of the last replacement: the replacements written as the loop goes
// could, for all the compiler knows, write over them.
//
// In place, each text found depends on where the last one ended, so a single walk waits on
// one probe after another: a block is walked from two places at once, its start and a
// character's start near its middle, in one loop, and the two probes overlap. The first
// walk's finds are written as they come; the second's are kept until the first lands where
// the second has been (at one of its finds, or where it stopped), from where both walks are
// the same. Where they never meet, the first walks the second half again; the budget counts
// each byte passed once, so that work too hands the block to the automaton as it grows.
template <bool InPlace, typename NextStart>
std::size_t PairsReplacer::PrefixWalk(Round& round, std::size_t at, std::size_t to,
                                      NextStart next_start, char* writable) {
    const Budget budget = BudgetOf(kernel_, texts_.LongestText());
    const PrefixTexts::Probe prefixes = prefixes_->ProbeForLoop();
    const unsigned char* const bytes = round.bytes;
    const std::size_t cut_off = round.cut_off;
    const std::size_t readable = round.buffer.size();
    const bool utf16 = round.utf16;
    const std::size_t offset = pending_offset_;
    const auto* const texts_of_pair = texts_of_pair_.data();
    const std::size_t from = at;
    const std::size_t emitted_before = round.emitted;
    std::size_t emitted = round.emitted;
    std::size_t count = 0;
    std::size_t spent = 0;
    // `passed`: the bytes behind either walk, once each.
    const auto over_budget = [&](std::size_t passed) __attribute__((always_inline)) {
        const std::size_t earned = budget.per_byte * passed;
        if (spent <= budget.slack + earned) [[likely]] {
            return false;
        }
        ++handed_to_automaton_;
        prefix_resumes_at_ = offset + at + budget.retry_factor * (spent - earned);
        return true;
    };
    // One step of a walk at `position`: what it finds there, and where it goes on.
    const auto step = [&](std::size_t position, std::size_t & next) __attribute__((always_inline)) {
        const PrefixTexts::Found found =
            prefixes.LongestAt(bytes, position, cut_off, readable, spent);
        if (found.text == PrefixTexts::kNone) {
            next = next_start(position);
        } else {
            next = position + found.length;
            if (utf16) {
                next += (offset + next) % 2;
            }
        }
        return found;
    };
    // After a text of odd length UTF-16 goes on at the next unit.
    const auto Aligned = [&](std::size_t next) __attribute__((always_inline)) {
        return utf16 ? next + (offset + next) % 2 : next;
    };
    const auto write = [&](std::size_t position, std::int32_t text) __attribute__((always_inline)) {
        const std::string_view replacement = texts_of_pair[text].second;
        ReplacedOutput::MoveBytes(writable + position, replacement.data(), replacement.size());
        ++count;
        emitted = position + replacement.size();
    };
    bool handed_over = false;
    if constexpr (InPlace) {
        std::size_t second = to;
        std::size_t reached = to;
        if (to - at >= 2 * kLeastHalf) {
            second = SecondWalkStart(round, at, at + (to - at) / 2, to);
            reached = second;
        }
        if (second < to) {
            if (found_ahead_.size() < to - second) {
                found_ahead_.resize(to - second);
            }
            auto* const ahead = found_ahead_.data();
            std::size_t ahead_count = 0;
            while (at < second && reached < to) {
                if (over_budget(at - from + reached - second)) [[unlikely]] {
                    handed_over = true;
                    break;
                }
                // Both probes before either walk moves on, with the steps written out: each
                // walk's next place then waits on its own probe alone.
                const PrefixTexts::Found found =
                    prefixes.LongestAt(bytes, at, cut_off, readable, spent);
                const PrefixTexts::Found found_ahead =
                    prefixes.LongestAt(bytes, reached, cut_off, readable, spent);
                if (found.text != PrefixTexts::kNone) {
                    write(at, found.text);
                    at = Aligned(at + found.length);
                } else {
                    at = next_start(at);
                }
                if (found_ahead.text != PrefixTexts::kNone) {
                    ahead[ahead_count++] = {static_cast<std::uint32_t>(reached - second),
                                            found_ahead.text};
                    reached = Aligned(reached + found_ahead.length);
                } else {
                    reached = next_start(reached);
                }
            }
            // The first walk goes on until it meets the second.
            std::size_t kept = 0;
            while (!handed_over && at < to && at <= reached) {
                while (kept < ahead_count && second + ahead[kept].first < at) {
                    ++kept;
                }
                if (at == reached || (kept < ahead_count && second + ahead[kept].first == at)) {
                    for (; kept < ahead_count; ++kept) {
                        write(second + ahead[kept].first, ahead[kept].second);
                    }
                    at = reached;
                    break;
                }
                if (over_budget(std::min(at, second) - from + reached - second)) [[unlikely]] {
                    handed_over = true;
                    break;
                }
                std::size_t next = 0;
                const PrefixTexts::Found found = step(at, next);
                if (found.text != PrefixTexts::kNone) {
                    write(at, found.text);
                }
                at = next;
            }
        }
    }
    // Once the walks have met, or the first has passed where the second ended, the bytes
    // behind are those from the start.
    while (!handed_over && at < to) {
        if (over_budget(at - from)) [[unlikely]] {
            break;
        }
        std::size_t next = 0;
        const PrefixTexts::Found found = step(at, next);
        if (found.text != PrefixTexts::kNone) {
            if constexpr (InPlace) {
                write(at, found.text);
            } else {
                Emit(round, at, found.text, found.length);
            }
        }
        at = next;
    }
    bytes_examined_ += spent;
    if constexpr (InPlace) {
        if (count > 0) {
            // The replacements stand where they go: this moves the output's cursor alone.
            round.out.Append(round.buffer.substr(round.emitted, emitted - round.emitted));
            round.emitted = emitted;
            count_ += count;
        }
    }
    // The lead-byte cursor is asked again only after the loop: it restarts at the last
    // replacement's end alone.
    if (round.lead_runs != nullptr && round.emitted > emitted_before) {
        round.lead_runs->RestartAt(round.emitted);
    }
    return at;
}

std::size_t PairsReplacer::ReplaceByPrefixes(Round& round, std::size_t from, std::size_t to) {
    const std::size_t at = FirstStart(round, from, to);
    if (round.utf16) {
        return PrefixLoop(round, at, to, [](std::size_t position) { return position + 2; });
    }
    if (round.lead_runs == nullptr) {
        return PrefixLoop(round, at, to, [](std::size_t position) { return position + 1; });
    }
    const unsigned char* bytes = round.bytes;
    if (!lead_scanner_->FourByte()) {
        const LeadByteSet& lead = *rule_.lead_bytes;
        return PrefixLoop(round, at, to, [bytes, &lead](std::size_t position) {
            return position + (lead[bytes[position]] ? 2 : 1);
        });
    }
    // A lead byte and a digit begin a character of three or four bytes: its phases are read
    // as far as the block goes.
    const LeadRunScanner& scanner = *lead_scanner_;
    return PrefixLoop(round, at, to, [bytes, &scanner, to](std::size_t position) {
        std::size_t phase = scanner.NextPhase(LeadRunScanner::kAtStart, bytes[position++]);
        for (; phase % 2 != 0 && position < to; ++position) {
            phase = scanner.NextPhase(phase, bytes[position]);
        }
        return position;
    });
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
    Round round{buffer, bytes, cut_off, utf16, out, lead_runs ? &*lead_runs : nullptr};
    const std::size_t block = std::max(kLeastBlock, 4 * texts_.LongestText());
    for (std::size_t block_start = 0; block_start < settled; block_start += block) {
        std::size_t from = std::max(block_start, round.emitted);
        const std::size_t to = std::min(block_start + block, settled);
        if (from < to && prefixes_ && pending_offset_ + from >= prefix_resumes_at_) {
            from = ReplaceByPrefixes(round, from, to);
        }
        if (from < to) {
            ReplaceByAutomaton(round, from, to);
        }
    }
    const std::size_t emitted = round.emitted;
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
