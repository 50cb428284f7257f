/*
 * Finds a needle by testing its first and last bytes at each position and comparing the middle
 * only where both match. Running totals of bytes scanned and bytes compared are kept across calls;
 * when comparing costs too much for the distance covered, a flag sends this and later searches to
 * memmem. Find picks the SSE2 or the bytewise filter at compile time, while the kernel functions
 * name one themselves, all through the same FindWith.
 */
#include "search/byte_search.h"

#include <string.h>

#include "search/byte_search_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

constexpr std::size_t kCompareAllowance = 4096;

}  // namespace

template <ByteSearcher::FilterScan filter_find>
std::size_t ByteSearcher::FindWith(const char* haystack, std::size_t from, std::size_t end) {
    const std::size_t length = needle_.size();
    // from > end must be ruled out before the unsigned subtraction, which would wrap. The filters
    // rely on this check too, as they compute end - length.
    if (length == 0 || from > end || end - from < length) {
        return kNotFound;
    }
    const char* start = haystack + from;
    const void* hit = nullptr;
    if (length == 1) {
        hit = memchr(start, needle_[0], end - from);
    } else if (!linear_fallback_) {
        return (this->*filter_find)(haystack, from, end);
    } else {
        hit = memmem(start, end - from, needle_.data(), length);
    }
    std::size_t position =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack) : kNotFound;
    // With from at 10 and a 3-byte needle found at 50, 43 bytes count as scanned.
    scanned_ += (hit ? position + length : end) - from;
    compared_ += length;
    return position;
}

// The allowance keeps a few early false candidates from forcing the switch: with 1000 bytes
// scanned, the limit is 2 * 1000 + 4096 = 6096 compared bytes.
bool ByteSearcher::FalseCandidatesTooCostly(std::size_t scanned_this_call) const {
    return compared_ > 2 * (scanned_ + scanned_this_call) + kCompareAllowance;
}

// The caller has matched the first and last bytes, so only the middle is compared; the full length
// is charged even if memcmp stops early.
bool ByteSearcher::Verify(const char* candidate) {
    const std::size_t length = needle_.size();
    compared_ += length;
    return length <= 2 || memcmp(candidate + 1, needle_.data() + 1, length - 2) == 0;
}

std::size_t ByteSearcher::SwitchToLinearSearch(const char* haystack, std::size_t from,
                                               std::size_t reached, std::size_t end) {
    scanned_ += reached - from;
    // Set before the call, so that Find takes the memmem branch and not the filter again; starts
    // before reached are already ruled out.
    linear_fallback_ = true;
    return Find(haystack, reached, end);
}

#if defined(__SSE2__)
std::size_t ByteSearcher::FilterFindSse2(const char* haystack, std::size_t from, std::size_t end) {
    const std::size_t length = needle_.size();
    const std::size_t last_start = end - length;
    const __m128i first_bytes = _mm_set1_epi8(needle_.front());
    const __m128i last_bytes = _mm_set1_epi8(needle_.back());
    std::size_t i = from;
    // All 16 starts must leave room for the needle: with end 100 and length 5, last_start is 95,
    // so a block begins at 80 at the latest and its second load ends at byte 99.
    for (; i + 15 <= last_start; i += 16) {
        const auto* block_first = reinterpret_cast<const __m128i*>(haystack + i);
        const auto* block_last = reinterpret_cast<const __m128i*>(haystack + i + length - 1);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(first_bytes, _mm_loadu_si128(block_first)),
                          _mm_cmpeq_epi8(last_bytes, _mm_loadu_si128(block_last)))));
        // Taking the lowest bit first gives the leftmost match: a mask of binary 10100 tests i +
        // 2, then i + 4.
        while (mask != 0) {
            const std::size_t candidate = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (Verify(haystack + candidate)) {
                scanned_ += candidate - from;
                return candidate;
            }
            mask &= mask - 1;
        }
        if (FalseCandidatesTooCostly(i - from)) {
            return SwitchToLinearSearch(haystack, from, i, end);
        }
    }
    // Fewer than 16 starts remain; from is passed on so that scanned_ covers the whole call, not
    // the tail alone.
    return FilterFindBytewiseFrom(haystack, from, i, end);
}
#endif

std::size_t ByteSearcher::FilterFindBytewise(const char* haystack, std::size_t from,
                                             std::size_t end) {
    return FilterFindBytewiseFrom(haystack, from, from, end);
}

std::size_t ByteSearcher::FilterFindBytewiseFrom(const char* haystack, std::size_t from,
                                                 std::size_t i, std::size_t end) {
    const std::size_t length = needle_.size();
    const std::size_t last_start = end - length;
    const char first = needle_.front();
    const char last = needle_.back();
    for (; i <= last_start; ++i) {
        if (haystack[i] == first && haystack[i + length - 1] == last && Verify(haystack + i)) {
            scanned_ += i - from;
            return i;
        }
        if (FalseCandidatesTooCostly(i - from)) {
            return SwitchToLinearSearch(haystack, from, i, end);
        }
    }
    scanned_ += end - from;
    return kNotFound;
}

std::size_t ByteSearcher::Find(const char* haystack, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
    return FindWith<&ByteSearcher::FilterFindSse2>(haystack, from, end);
#else
    return FindWith<&ByteSearcher::FilterFindBytewise>(haystack, from, end);
#endif
}

std::size_t ByteSearchKernels::FindBytewise(ByteSearcher& searcher, const char* haystack,
                                            std::size_t from, std::size_t end) {
    return searcher.FindWith<&ByteSearcher::FilterFindBytewise>(haystack, from, end);
}

#if defined(__SSE2__)
std::size_t ByteSearchKernels::FindSse2(ByteSearcher& searcher, const char* haystack,
                                        std::size_t from, std::size_t end) {
    return searcher.FindWith<&ByteSearcher::FilterFindSse2>(haystack, from, end);
}
#endif

}  // namespace quorvex
