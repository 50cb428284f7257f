#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

class CodePage;
class CodePageTables;

// Which reading of an ambiguous file wins, and whether it was a close call.
struct ReadingVerdict {
    bool ansi = false;
    bool close_call = false;
};

// Content that is well-formed UTF-8 may also be valid text of the ANSI code page: a short
// GBK file whose few Chinese characters happen to be UTF-8 (露 is C2 B6, which UTF-8 reads
// as ¶). Validity cannot tell the two apart, so each reading of the runs of non-ASCII bytes
// gets a cost, in bits, of how unlikely its characters are where they stand: hanzi by
// their frequency in running text, letters by whether they sit in a word of their own
// script, symbols by whether they sit where people put them. The cheaper reading wins.
//
// Only the bytes at or above 0x80 and the ASCII bytes beside them are looked at, and only
// while both readings are still possible, so content that is plainly one or the other (a
// long GBK or UTF-8 text breaks the other reading within a few characters) costs a scan.
// Only the first kScoredBytes of content count (what a conversion reads before it decides),
// and only until one reading leads by far.
class ReadingScores {
  public:
    // Scores against the code page's model; a code page without one (only GBK's family has
    // one) leaves valid UTF-8 UTF-8.
    explicit ReadingScores(const CodePage& page);

    static constexpr std::size_t kScoredBytes = std::size_t{1} << 20;
    // Longer runs of non-ASCII bytes that read both ways are taken for UTF-8 unscored: no
    // text of either kind goes on that long in characters the other reads as well.
    static constexpr std::size_t kLongestRun = std::size_t{64} << 10;

    void Feed(std::string_view piece);
    // False once the ANSI reading is impossible (or there is no model): the content is UTF-8
    // if it is well-formed.
    bool Ambiguous() const { return model_ && ansi_valid_; }
    // True while more content could still change the verdict: both readings are possible,
    // neither leads by far, and fewer than kScoredBytes were fed.
    bool Unsettled() const { return Ambiguous() && !settled_ && fed_ < kScoredBytes; }
    // The verdict on what was fed; `at_end` when that is the whole content, so that a
    // double-byte character cut off by the end makes the ANSI reading impossible.
    ReadingVerdict Judge(bool at_end) const;

    // The two costs of a run, in bits, with the ASCII bytes beside it ('\n' at the content's
    // ends; `after` 0 where what was fed ends inside the run, and `at_end` when the content
    // ends there). ansi_valid is false when the code page cannot read the run. Public for
    // the tests of the rules.
    struct RunCosts {
        double utf8 = 0;
        double ansi = 0;
        bool ansi_valid = true;
    };
    RunCosts ScoreRun(std::string_view run, char before, char after, bool at_end) const;

  private:
    void Add(const RunCosts& costs);
    // The code page's tables, built when the first run is scored (a file of ASCII alone
    // never needs them); null when the code page has no model.
    const CodePageTables* Tables() const;

    const CodePage* page_ = nullptr;
    mutable const CodePageTables* tables_ = nullptr;
    mutable bool model_ = false;
    bool ansi_valid_ = true;
    bool settled_ = false;  // one reading leads so far that the rest is not scored
    std::size_t fed_ = 0;
    std::string run_;     // the run of non-ASCII bytes not yet ended
    char before_ = '\n';  // the ASCII byte before it
    double utf8_cost_ = 0;
    double ansi_cost_ = 0;
};

}  // namespace quorvex
