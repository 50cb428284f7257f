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
// Each round reads its bytes backward through an automaton of the reversed texts, which
// names the longest text starting at each position, then walks those positions forward.
// Work stays within O(content + texts) for pieces of any size, down to single bytes.
class PairsReplacer final : public RoundReplacer {
  public:
    // `pairs`: at least one, none with an empty search text.
    PairsReplacer(const std::vector<EncodedPair>& pairs, const MatchRule& rule);

    void Restart() override {
        RestartRounds();
        cut_off_ = nothing_to_find_;
        pending_offset_ = 0;
        lead_run_at_pending_ = 0;
    }
    std::size_t Count() const override { return count_; }
    // Bytes read by the automaton (failure links included) and the double-byte check.
    std::size_t BytesExamined() const override { return bytes_examined_; }

  private:
    PairsReplacer(const std::vector<EncodedPair>& findable, const std::vector<EncodedPair>& pairs,
                  const MatchRule& rule);
    std::size_t LeastRound() const override;
    void Process(std::string_view buffer, bool last, ReplacedOutput& out) override;
    // Fills candidates_ with the positions in [from, to) where some text starts, the last
    // first, reading the buffer backward from `read_end`.
    void FindCandidates(const unsigned char* bytes, std::size_t from, std::size_t to,
                        std::size_t read_end);

    const StartingTexts texts_;
    std::vector<std::string> finds_;
    std::vector<std::string> replacements_;
    std::vector<std::size_t> find_lengths_;
    const MatchRule rule_;
    // Every search text would end inside a four-byte sequence.
    const bool nothing_to_find_;
    std::optional<LeadRunScanner> lead_scanner_;  // with lead bytes
    std::size_t pending_offset_ = 0;              // where pending_ starts in the whole content
    // The run of lead bytes just before pending_, counted back no further than the resume
    // point.
    std::size_t lead_run_at_pending_ = 0;
    std::vector<std::pair<std::size_t, std::int32_t>> candidates_;  // position, text
    std::size_t count_ = 0;
    std::size_t bytes_examined_ = 0;
};

}  // namespace quorvex
