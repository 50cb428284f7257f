#pragma once

#include <string_view>

#include "text/utf8_validation.h"

namespace quorvex {

// The validator with each way of passing over text: whole blocks of well-formed UTF-8 where
// the processor has SSSE3, ASCII sixteen bytes at a time where it has SSE2, and byte by
// byte, what every other processor runs. Utf8Validator::Feed takes the fastest the
// processor allows; the tests hold each to the same cases.
struct Utf8ValidatorKernels {
    static bool FeedBytewise(Utf8Validator& validator, std::string_view bytes);
#if defined(__SSE2__)
    static bool FeedSse2(Utf8Validator& validator, std::string_view bytes);
    // SSSE3 with SSE2; the same as FeedSse2 on a processor without SSSE3.
    static bool FeedSsse3(Utf8Validator& validator, std::string_view bytes);
#endif
};

}  // namespace quorvex
