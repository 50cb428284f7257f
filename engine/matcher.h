#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "code_page.h"

namespace quorvex {

// Which byte positions may hold an occurrence, and where matching stops.
struct MatchRule {
    enum class Units {
        Bytes,      // matching stops at the first zero byte
        Utf16Units  // occurrences start at even offsets; matching stops at the first U+0000
    };
    Units units = Units::Bytes;
    // With Units::Bytes: reject a position that is the second byte of a double-byte
    // character, judged by the run of lead bytes before it (see ReplaceAll).
    const LeadByteSet* lead_bytes = nullptr;
};

// Counts the bytes the matcher looked at, so that its linear bound can be checked by the
// amount of work rather than by time.
struct MatchWork {
    std::size_t bytes_examined = 0;
};

// Replaces every occurrence of `find` in `content` by `replacement` and returns how many
// were replaced. Occurrences are taken leftmost first and never overlap; inserted text is
// not searched again. Nothing at or after the cut-off (the first zero byte, or the first
// U+0000 unit) is replaced. With lead bytes, a byte-equal position is rejected when the
// unbroken run of lead bytes just before it, counted back no further than the end of the
// previous replacement, has an odd length.
//
// Runs in O(content + find + replacement) time on every input.
std::size_t ReplaceAll(std::string& content, std::string_view find, std::string_view replacement,
                       const MatchRule& rule, MatchWork* work = nullptr);

}  // namespace quorvex
