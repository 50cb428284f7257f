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
    // With lead bytes, GB18030's: a lead byte followed by a byte 30-39 begins a four-byte
    // character (lead, 30-39, lead, 30-39), whose second, third and fourth bytes are no
    // positions either. A broken one is judged by the bytes before a position alone: a
    // lead byte and 30-39 take the byte after them too, and a fourth when that is a lead
    // byte.
    bool four_byte_sequences = false;
};

// Where matching stops in `buffer`, which starts at `offset` in the content: the first zero
// byte, or the first U+0000 unit at an even offset of the content; the buffer's size if none.
std::size_t CutOffIn(std::string_view buffer, std::size_t offset, const MatchRule& rule);

// Under GB18030's rule, a search text that ends after the first two or three bytes of a
// four-byte sequence: wherever it starts a character, it ends inside one, so it is never
// found. (Texts encoded from whole characters never do.)
bool EndsInsideFourByteSequence(std::string_view text, const MatchRule& rule);

}  // namespace quorvex
