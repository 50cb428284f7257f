#pragma once

namespace quorvex {

// How the texts to find are matched. Literal text with neither case nor words looked at is
// matched on the content's bytes; anything else is matched as PCRE2 patterns on the
// content's decoded text (see PatternReplacer).
struct MatchOptions {
    bool regex = false;        // the texts are patterns, their replacements templates
    bool ignore_case = false;  // letters match whatever their case (Unicode's simple folding)
    bool whole_word = false;   // a match has no word character just before or after it

    bool OnBytes() const { return !regex && !ignore_case && !whole_word; }
    bool operator==(const MatchOptions&) const = default;
};

}  // namespace quorvex
