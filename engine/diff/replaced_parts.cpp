#include "diff/replaced_parts.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvex {

namespace {

// Counts a byte 16 at a time: every byte of the content is counted this way once or twice.
// Each lane counts down by one for each match (a match compares as -1), for up to 255 blocks
// before the lanes are summed.
std::uint64_t CountByte(std::string_view bytes, char wanted) {
    std::uint64_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i pattern = _mm_set1_epi8(wanted);
    while (i + 16 <= bytes.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && i + 16 <= bytes.size(); ++blocks, i += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, pattern));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < bytes.size(); ++i) {
        count += bytes[i] == wanted ? 1 : 0;
    }
    return count;
}

}  // namespace

std::uint64_t LineBreaks(std::string_view bytes, Encoding::Form form, std::uint64_t offset,
                         char unit_start) {
    if (!IsUtf16(form)) {
        return CountByte(bytes, '\n');
    }
    std::uint64_t breaks = 0;
    ForEachUnitEnd(bytes, offset, unit_start, [&](std::size_t, char first, char second) {
        breaks += UnitIs(form, first, second, '\n') ? 1 : 0;
        return false;
    });
    return breaks;
}

bool ShownAsChange(const ReplacementMark& mark, Encoding::Form form) {
    return mark.found != mark.replacement || LineBreaks(mark.found, form) > 0;
}

std::size_t ReplacedParts::Skip(std::size_t at, std::string_view chunk) {
    const auto skipped =
        static_cast<std::size_t>(std::min<std::uint64_t>(skip_, chunk.size() - at));
    skip_ -= skipped;
    return at + skipped;
}

}  // namespace quorvex
