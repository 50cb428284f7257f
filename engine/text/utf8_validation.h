#pragma once

#include <cstdint>
#include <string_view>

namespace quorvex {

// Checks that bytes form well-formed UTF-8 as Unicode defines it: no overlong forms, no
// surrogates (U+D800 to U+DFFF), nothing above U+10FFFF, no sequence cut off at the end.
// The bytes may arrive in pieces of any size; a character may straddle two pieces.
class Utf8Validator {
  public:
    // Takes the next piece. Returns false as soon as the bytes so far cannot be the start
    // of well-formed UTF-8; later calls then return false at once.
    bool Feed(std::string_view bytes);
    // True when everything fed is well-formed UTF-8 and ends on a whole character.
    bool Finish() const { return state_ == kComplete; }
    // True once the bytes fed cannot be the start of well-formed UTF-8.
    bool Broken() const { return state_ == kMalformed; }
    // True when some byte fed was 0x80 or above.
    bool SawNonAscii() const { return saw_non_ascii_; }

    // The states of the decoder, shared with its transition table.
    enum State : std::uint8_t {
        kComplete,   // between characters
        kNeed1,      // one continuation byte missing
        kNeed2,      // two missing
        kNeed3,      // three missing
        kAfterE0,    // E0: the next byte must be A0-BF (no overlong three-byte form)
        kAfterED,    // ED: the next byte must be 80-9F (no surrogate)
        kAfterF0,    // F0: the next byte must be 90-BF (no overlong four-byte form)
        kAfterF4,    // F4: the next byte must be 80-8F (nothing above U+10FFFF)
        kMalformed,  // final
        kStateCount,
    };

  private:
    friend struct Utf8ValidatorKernels;
    // Where the ASCII text from `at` on ends: the first byte of 0x80 or above, or `end`.
    using AsciiSkip = const char* (*)(const char* at, const char* end);

    // Where well-formed text from `at` on ends, whole blocks at a time (see utf8_blocks.h).
    using BlocksSkip = const char* (*)(const char* at, const char* end, bool& saw_non_ascii);

    template <AsciiSkip skip_ascii>
    bool FeedWith(std::string_view bytes, BlocksSkip skip_blocks = nullptr);
    template <AsciiSkip skip_ascii>
    const char* SkipCompleteText(const char* at, const char* end);

    State state_ = kComplete;
    bool saw_non_ascii_ = false;
};

}  // namespace quorvex
