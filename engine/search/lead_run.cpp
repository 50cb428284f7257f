#include "search/lead_run.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

LeadRunScanner::LeadRunScanner(const LeadByteSet& lead) : lead_(lead) {
    int first = -1;
    int last = -1;
    int count = 0;
    for (int byte = 0; byte < 256; ++byte) {
        if (lead[byte]) {
            first = first < 0 ? byte : first;
            last = byte;
            ++count;
        }
    }
    one_range_ = count > 0 && count == last - first + 1;
    low_ = static_cast<unsigned char>(first < 0 ? 0 : first);
    high_ = static_cast<unsigned char>(last < 0 ? 0 : last);
}

std::size_t LeadRunScanner::RunStart(const unsigned char* bytes, std::size_t floor,
                                     std::size_t end) const {
    std::size_t start = end;
#if defined(__SSE2__)
    if (one_range_) {
        const __m128i low = _mm_set1_epi8(static_cast<char>(low_));
        const __m128i span = _mm_set1_epi8(static_cast<char>(high_ - low_));
        while (start >= floor + 16) {
            // byte - low <= high - low, unsigned, marks a lead byte.
            __m128i shifted = _mm_sub_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start - 16)), low);
            unsigned lead_mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted)));
            if (lead_mask != 0xFFFF) {
                unsigned other = ~lead_mask & 0xFFFF;
                return start - 16 + static_cast<std::size_t>(32 - __builtin_clz(other));
            }
            start -= 16;
        }
    }
#endif
    while (start > floor && lead_[bytes[start - 1]]) {
        --start;
    }
    return start;
}

}  // namespace quorvex
