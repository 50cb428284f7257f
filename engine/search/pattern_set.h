#pragma once

#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/match_options.h"
#include "search/replace.h"
#include "search/replacement_template.h"

namespace quorvex {

// One text to find as a compiled PCRE2 pattern, with what takes its matches' place. Patterns
// are matched on UTF-8 (invalid sequences, where bytes were no text, match nothing), with
// Unicode's properties for \w, \d, \b and case; ^ and $ match at every line's start and end
// (a line feed, a carriage return or both), and . matches no line break. Matching reads the
// compiled code only, so one pattern serves every thread.
class Pattern {
  public:
    // Throws EPatternError when the text does not compile or its replacement names a group
    // it lacks. Literal text (no `regex` in options) is matched as it stands, its
    // replacement taken as plain text.
    Pattern(std::string_view text, std::string_view replacement, const MatchOptions& options);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const pcre2_code* Code() const { return code_; }
    // As the user typed it, for messages.
    const std::string& Text() const { return text_; }
    const ReplacementTemplate& Replacement() const { return replacement_; }
    // The characters before a match's start that matching it may look at: a lookbehind's
    // length, and one for ^, \b and the like.
    std::uint32_t LookBehind() const { return look_behind_; }

  private:
    pcre2_code* code_ = nullptr;
    std::string text_;
    ReplacementTemplate replacement_;
    std::uint32_t look_behind_ = 1;
};

// The patterns of a run's pairs, in their order; an empty text to find finds nothing and
// has none. Compiled once for the run and shared by every file's replacer.
class PatternSet {
  public:
    // Throws EPatternError, naming the pattern, for the first pair that cannot be used.
    PatternSet(const SearchPairs& pairs, const MatchOptions& options);

    const std::vector<std::unique_ptr<Pattern>>& Patterns() const { return patterns_; }
    // The most any pattern looks behind a match's start.
    std::uint32_t LookBehind() const { return look_behind_; }

  private:
    std::vector<std::unique_ptr<Pattern>> patterns_;
    std::uint32_t look_behind_ = 1;
};

// The patterns for `pairs`, or null where the options match on bytes.
std::shared_ptr<const PatternSet> CompilePatterns(const SearchPairs& pairs,
                                                  const MatchOptions& options);

}  // namespace quorvex
