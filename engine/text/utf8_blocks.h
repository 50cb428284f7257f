#pragma once

namespace quorvex {

// Passes over well-formed UTF-8 sixteen bytes at a time with SSSE3's table look-ups: each
// byte is judged with the one, two and three bytes before it, so no character is decoded.
// Starts between characters; returns where it stopped, also between characters: before the
// end's last few bytes, before a character cut off by the end, or before the character
// whose block holds a fault, which the byte-wise check then finds. Sets `saw_non_ascii`
// when a byte passed over is 0x80 or above.
using WholeBlocksSkip = const char* (*)(const char* at, const char* end, bool& saw_non_ascii);

// Null when the processor has no SSSE3 (or the build is not for x86-64).
WholeBlocksSkip Ssse3BlocksSkip();

}  // namespace quorvex
