#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/lead_run.h"
#include "search/match_rule.h"
#include "search/prefix_texts.h"
#include "search/round_replacer.h"
#include "search/starting_texts.h"

namespace quorvex {

// A search text and its replacement, both in the content's encoding.
struct EncodedPair {
    std::string find;
    std::string replacement;
};

// Replaces several search texts, each by its own replacement, in one pass over content that
// arrives in pieces. At each position the longest search text that occurs there wins, the
// leftmost position first; inserted text is not searched again, so a→b with b→c turns "ab"
// into "bc". The cut-off and the double-byte rule are StreamReplacer's, for every text
// alike: whether a position may hold an occurrence does not depend on the text. A text
// that would end inside a four-byte sequence is never found (EndsInsideFourByteSequence).
//
// Two kernels find the texts. The prefix kernel walks forward a character at a time and asks
// PrefixTexts for the longest text at each place: a probe and a few comparisons, whatever
// the number of texts. Its work per position is bounded by what a bucket holds, not by a
// constant, so the adaptive choice watches it: where it passes a few bytes examined per
// byte, the rest of that block goes to the automaton, which reads the block backward through
// the reversed texts (StartingTexts) and names the longest text starting at each position,
// and the automaton keeps the content for a stretch in proportion to the work the prefix
// kernel spent in vain before that is tried again. Both kernels give the same result.
// Work stays within O(content + texts) for pieces of any size, down to single bytes.
class PairsReplacer final : public RoundReplacer {
  public:
    enum class Kernel {
        Adaptive,   // the prefix kernel, the automaton where its work would grow
        Automaton,  // the automaton alone
        Prefix,     // the prefix kernel alone, whatever work it takes (for tests)
        Switching,  // the prefix kernel for a position or so, then the automaton (for tests)
    };

    // `pairs`: at least one, none with an empty search text.
    PairsReplacer(const std::vector<EncodedPair>& pairs, const MatchRule& rule,
                  Kernel kernel = Kernel::Adaptive);

    void Restart() override {
        RestartRounds();
        cut_off_ = nothing_to_find_;
        pending_offset_ = 0;
        lead_run_at_pending_ = 0;
        prefix_resumes_at_ = 0;
    }
    std::size_t Count() const override { return count_; }
    // Bytes read by the automaton (failure links included) and the double-byte check.
    std::size_t BytesExamined() const override { return bytes_examined_; }
    // Blocks, or their rest, that the prefix kernel handed to the automaton.
    std::size_t HandedToAutomaton() const { return handed_to_automaton_; }

  private:
    struct Round;
    PairsReplacer(const std::vector<EncodedPair>& findable, const std::vector<EncodedPair>& pairs,
                  const MatchRule& rule, Kernel kernel);
    std::size_t LeastRound() const override;
    void Process(std::string_view buffer, bool last, ReplacedOutput& out) override;
    // Replaces in [from, to) by the prefix kernel while its work stays within bounds; returns
    // where it stopped: at or past `to`, or before it where the automaton is to go on.
    std::size_t ReplaceByPrefixes(Round& round, std::size_t from, std::size_t to);
    template <typename NextStart>
    std::size_t PrefixLoop(Round& round, std::size_t at, std::size_t to, NextStart next_start);
    // The loop itself; `InPlace`: every replacement keeps its text's length and the output
    // is made in the piece at this very place, `writable` being the piece's first byte, so
    // the loop writes each replacement there itself.
    template <bool InPlace, typename NextStart>
    std::size_t PrefixWalk(Round& round, std::size_t at, std::size_t to, NextStart next_start,
                           char* writable);
    // Where the second walk of the block [from, to) may begin: the character's start at or
    // just after `middle`, or `to` where that is not known soon enough.
    std::size_t SecondWalkStart(Round& round, std::size_t from, std::size_t middle, std::size_t to);
    // The first position at or after `from` where a character starts.
    std::size_t FirstStart(Round& round, std::size_t from, std::size_t to);
    void ReplaceByAutomaton(Round& round, std::size_t from, std::size_t to);
    // Fills candidates_ with the positions in [from, to) where some text starts, the last
    // first, reading the buffer backward from `read_end`.
    void FindCandidates(const unsigned char* bytes, std::size_t from, std::size_t to,
                        std::size_t read_end);
    void Emit(Round& round, std::size_t position, std::int32_t text, std::size_t length);

    const Kernel kernel_;
    const StartingTexts texts_;
    std::optional<PrefixTexts> prefixes_;  // without Kernel::Automaton
    std::vector<std::string> finds_;
    std::vector<std::string> replacements_;
    // Both texts of each pair side by side, as a replacement reads them.
    std::vector<std::pair<std::string_view, std::string_view>> texts_of_pair_;
    const MatchRule rule_;
    bool same_lengths_ = false;  // every replacement as long as its search text
    // What the second walk of a block found (its place past the walk's start, the text),
    // before the first walk has met it.
    std::vector<std::pair<std::uint32_t, std::int32_t>> found_ahead_;
    // Every search text would end inside a four-byte sequence.
    const bool nothing_to_find_;
    std::optional<LeadRunScanner> lead_scanner_;  // with lead bytes
    std::size_t pending_offset_ = 0;              // where pending_ starts in the whole content
    // The run of lead bytes just before pending_, counted back no further than the resume
    // point.
    std::size_t lead_run_at_pending_ = 0;
    std::vector<std::pair<std::size_t, std::int32_t>> candidates_;  // position, text
    // Where in the whole content the prefix kernel may be tried again.
    std::size_t prefix_resumes_at_ = 0;
    std::size_t handed_to_automaton_ = 0;
    std::size_t count_ = 0;
    std::size_t bytes_examined_ = 0;
};

}  // namespace quorvex
