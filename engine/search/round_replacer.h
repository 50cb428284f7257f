#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/content_replacer.h"

namespace quorvex {

// Gathers the pieces of a content into rounds for a replacer that settles all but the last
// few bytes of each round: tiny pieces wait until they make a round worth its overhead, and
// the bytes a round leaves waiting are joined with the start of the next piece only, the
// rest of a large piece being searched where it lies rather than copied.
class RoundReplacer : public ContentReplacer {
  public:
    void Feed(std::string_view piece, ReplacedOutput& out) final;
    void Finish(ReplacedOutput& out) final;
    using ContentReplacer::Feed;
    using ContentReplacer::Finish;

  protected:
    // The least content a round takes: more than twice the bytes a round may leave waiting.
    virtual std::size_t LeastRound() const = 0;
    // Replaces in `buffer`, the bytes waiting from the last round and then new content, and
    // appends the result; the bytes that must wait for more go to pending_, or cut_off_ is
    // set once matching has stopped. With `last`, nothing waits.
    virtual void Process(std::string_view buffer, bool last, ReplacedOutput& out) = 0;

    // Forgets the content so far: nothing waits, the cut-off has not passed.
    void RestartRounds() {
        pending_.clear();
        joined_.clear();
        cut_off_ = false;
    }

    std::string pending_;   // bytes not yet settled, the start of the next round
    bool cut_off_ = false;  // the cut-off has passed: the rest is copied unchanged

  private:
    std::string_view SettleCarried(std::string_view piece, ReplacedOutput& out);

    std::string joined_;  // the bytes carried into a piece and its start, a round of their own
};

}  // namespace quorvex
