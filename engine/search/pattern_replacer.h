#pragma once

#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/content_replacer.h"
#include "search/pattern_set.h"
#include "search/pattern_text.h"
#include "text/encoding.h"

namespace quorvex {

// Replaces the matches of patterns in content that arrives in pieces, as if the content's
// whole decoded text were searched at once: at each place the earliest match of any
// pattern wins, the first pattern in order where several start at the same place; the
// search goes on after a match's end, and after an empty match a match there must be
// longer (as PCRE2's global substitution goes). Replaced text is not searched again.
//
// A match that reaches the end of the text held is tried again once more content has
// come (PCRE2's hard partial matching), so that where the content is cut changes nothing;
// only the last few characters before the settled part are kept for a pattern to look
// back at. A match that stays undecided past kPatternWindow of text, or a PCRE2 limit
// reached, throws EPatternFailure: never a result that differs from the whole-text one.
// Matching stops at the first NUL character, as on bytes; the rest passes unchanged.
class PatternReplacer final : public ContentReplacer {
  public:
    // `encoding`'s code page must outlive the replacer. With `find_only` each match is
    // "replaced" by itself, for a search that wants only where the matches are.
    PatternReplacer(std::shared_ptr<const PatternSet> patterns, const Encoding& encoding,
                    bool find_only = false);
    ~PatternReplacer() override;

    void Feed(std::string_view piece, ReplacedOutput& out) override;
    void Finish(ReplacedOutput& out) override;
    void Restart() override;
    void RestartAfter(std::string_view before) override;
    std::size_t Count() const override { return count_; }
    std::size_t BytesExamined() const override { return examined_; }

  private:
    // What is known of a pattern's next match from the place matching has reached.
    struct NextMatch {
        enum class State : std::uint8_t { Unknown, Found, Partial, None } state = State::Unknown;
        std::size_t start = 0;
        std::size_t end = 0;
        // No match starts before this (the text's length when none was found).
        std::size_t none_before = 0;
        std::size_t text_size = 0;  // of the text searched
        std::vector<PCRE2_SIZE> ovector;
        std::uint32_t pairs = 0;
    };

    void Decode(std::string_view bytes, bool last, ReplacedOutput& out);
    void Match(bool last, ReplacedOutput& out);
    void Search(std::size_t index, bool last);
    bool Try(std::size_t index, std::size_t from, std::uint32_t options);
    bool StillKnown(const NextMatch& next, bool last) const;
    void Replace(std::size_t index, ReplacedOutput& out);
    const std::string& ReplacementBytes(std::size_t index, std::string_view found);
    void KeepOnlyLookBehind();
    [[noreturn]] void MatchFailed(std::size_t index, int code) const;
    void FreeMatching();

    std::shared_ptr<const PatternSet> patterns_;
    Encoding encoding_;
    bool find_only_;
    PatternText text_;
    std::vector<NextMatch> next_;
    std::vector<pcre2_match_data*> match_data_;
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* jit_stack_ = nullptr;
    // Each pattern's plain replacement in the content's encoding, made once it is needed.
    std::vector<std::string> plain_;
    std::vector<bool> plain_made_;
    std::string expanded_;  // scratch: a replacement in UTF-8
    std::string encoded_;   // scratch: a replacement in the content's encoding

    std::size_t position_ = 0;    // where in the text the next match may start
    bool after_empty_ = false;    // an empty match ended at position_
    std::size_t wait_until_ = 0;  // text held before an undecided match is tried again
    bool stopped_ = false;        // matching has reached a NUL
    std::size_t count_ = 0;
    std::size_t examined_ = 0;
};

}  // namespace quorvex
