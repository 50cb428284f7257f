#pragma once

#include <cstddef>
#include <string_view>

#include "text/code_page.h"

namespace quorvex {

// Which byte positions may hold an occurrence, and where matching stops.
struct MatchRule {
    enum class Units {
        Bytes,      // matching stops at the first zero byte
        Utf16Units  // occurrences start at even offsets; matching stops at the first U+0000
    };
    Units units = Units::Bytes;
    // With Units::Bytes: reject a position that is the second byte of a double-byte
    // character, judged by the run of lead bytes before it, counted back no further than the end of
    // the previous replacement.
    const LeadByteSet* lead_bytes = nullptr;
};

// Where matching stops in `buffer`, which starts at `offset` in the content: the first zero
// byte, or the first U+0000 unit at an even offset of the content; the buffer's size if none.
std::size_t CutOffIn(std::string_view buffer, std::size_t offset, const MatchRule& rule);

}  // namespace quorvex
