#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// An Aho-Corasick automaton over the reversed search texts. Fed a content backward, byte by
// byte, its state tells which of the texts is the longest that starts at the byte just read:
// scanning forward would only tell which texts end there, and finding the longest that
// starts at a position would then mean walking every text that ends anywhere after it.
//
// The shallow states, where content spends nearly all its time, have a full row of
// transitions; deeper ones keep only their children and fall back along failure links, so
// that the table stays small however long the texts are. Each step is amortised O(1).
class StartingTexts {
  public:
    using State = std::uint32_t;
    static constexpr std::int32_t kNone = -1;

    // `texts` must be non-empty; of texts that are equal, the first is the one named.
    explicit StartingTexts(const std::vector<std::string>& texts);

    static constexpr State Start() { return 0; }

    // The state after reading `byte` (the one before the bytes read so far). Failure links
    // followed are added to `examined`.
    State Step(State state, unsigned char byte, std::size_t& examined) const {
        while (state >= full_rows_) {
            const State child = Child(state, byte);
            if (child != 0) {
                return child;
            }
            state = failure_[state];
            ++examined;
        }
        return rows_[state * classes_ + class_of_[byte]];
    }

    // The index of the longest text that starts at the last byte read, or kNone.
    std::int32_t LongestStartingHere(State state) const { return longest_[state]; }
    std::size_t LongestText() const { return longest_text_; }

  private:
    State Child(State state, unsigned char byte) const;

    std::size_t classes_ = 1;  // bytes that occur in some text have a class each; the rest 0
    unsigned char class_of_[256] = {};
    State full_rows_ = 0;                // states below this have a row in rows_
    std::vector<State> rows_;            // full_rows_ x classes_ transitions
    std::vector<State> failure_;         // by state
    std::vector<std::int32_t> longest_;  // by state
    // Children of each state, sorted by byte: those of state s at [first_child_[s],
    // first_child_[s + 1]).
    std::vector<std::uint32_t> first_child_;
    std::vector<unsigned char> child_byte_;
    std::vector<State> child_state_;
    std::size_t longest_text_ = 0;
};

}  // namespace quorvex
