#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/lead_run.h"
#include "search/match_rule.h"
#include "search/round_replacer.h"

namespace quorvex {

struct SearchState;

// Replaces every occurrence of `find` by `replacement` in content that arrives in pieces.
// Occurrences are taken leftmost first and never overlap; inserted text is not searched
// again. Nothing at or after the cut-off (the first zero byte, or the first U+0000 unit) is
// replaced. With lead bytes, a byte-equal position is rejected when the unbroken run of
// lead bytes just before it, counted back no further than the end of the previous
// replacement, has an odd length; under GB18030's rule, when it is inside a four-byte
// sequence (see MatchRule).
//
// The result is the same wherever the content is cut: an occurrence may straddle pieces,
// and the double-byte check and the cut-off look back across them. Work stays within
// O(content + find + replacement) for pieces of any size, down to single bytes.
class StreamReplacer final : public RoundReplacer {
  public:
    StreamReplacer(std::string find, std::string replacement, const MatchRule& rule);
    ~StreamReplacer();
    StreamReplacer(const StreamReplacer&) = delete;
    StreamReplacer& operator=(const StreamReplacer&) = delete;

    // Takes the next piece and appends to `out` the result for every byte that is settled;
    // the last few bytes (fewer than the search text's length) may wait for the next piece.
    void Restart() override;
    std::size_t Count() const override;
    // Bytes looked at by the search, the double-byte check and the border table.
    std::size_t BytesExamined() const override { return bytes_examined_; }

  private:
    struct Round;
    friend struct Round;
    std::size_t LeastRound() const override;
    void Process(std::string_view buffer, bool last, ReplacedOutput& out) override;
    std::size_t SearchRound(Round& round);

    const std::string find_;
    const std::string replacement_;
    const MatchRule rule_;
    std::optional<LeadRunScanner> lead_scanner_;  // with lead bytes
    std::unique_ptr<SearchState> search_;
    // An empty search text, or one that would end inside a four-byte sequence.
    const bool nothing_to_find_;
    std::size_t pending_offset_ = 0;  // where pending_ starts in the whole content
    // The run of lead bytes just before pending_, counted back no further than the resume
    // point; zero when the resume point is where pending_ starts.
    std::size_t lead_run_at_pending_ = 0;
    bool blocks_allowed_ = false;  // see Round::SearchBlocks
    std::size_t count_ = 0;
    std::size_t bytes_examined_ = 0;
};

}  // namespace quorvex
