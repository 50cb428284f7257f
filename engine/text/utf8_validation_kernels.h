#pragma once

#include <string_view>

#include "text/utf8_validation.h"

namespace quorvex {

// The validator with each way of passing over ASCII text: sixteen bytes at a time where the
// processor has SSE2, and byte by byte, what every other processor runs. Utf8Validator::Feed
// takes the fastest the build allows; the tests hold each to the same cases.
struct Utf8ValidatorKernels {
    static bool FeedBytewise(Utf8Validator& validator, std::string_view bytes);
#if defined(__SSE2__)
    static bool FeedSse2(Utf8Validator& validator, std::string_view bytes);
#endif
};

}  // namespace quorvex
