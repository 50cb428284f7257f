#pragma once

#include <cstddef>

#include "search/byte_search.h"

namespace quorvex {

// ByteSearcher::Find with each way of running its first-and-last-byte filter: sixteen
// candidates at a time where the processor has SSE2, and one at a time, what every other
// processor runs. Find takes the fastest the build allows; the tests hold each to the same
// cases.
struct ByteSearchKernels {
    static std::size_t FindBytewise(ByteSearcher& searcher, const char* haystack, std::size_t from,
                                    std::size_t end);
#if defined(__SSE2__)
    static std::size_t FindSse2(ByteSearcher& searcher, const char* haystack, std::size_t from,
                                std::size_t end);
#endif
};

}  // namespace quorvex
