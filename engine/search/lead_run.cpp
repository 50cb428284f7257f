#include "search/lead_run.h"

#include "search/lead_run_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

// The run's start byte by byte, from `start` down to `floor`: the whole scan where the lead
// bytes are no one range or the processor has no vector unit, the last few bytes elsewhere.
inline std::size_t StepBackOverLeadBytes(const LeadByteSet& lead, const unsigned char* bytes,
                                         std::size_t floor, std::size_t start) {
    while (start > floor && lead[bytes[start - 1]]) {
        --start;
    }
    return start;
}

}  // namespace

LeadRunScanner::LeadRunScanner(const LeadByteSet& lead, bool four_byte)
    : lead_(lead), run_bytes_(lead), four_byte_(four_byte) {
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
    const bool one_lead_range = count > 0 && count == last - first + 1;
    low_ = static_cast<unsigned char>(first < 0 ? 0 : first);
    high_ = static_cast<unsigned char>(last < 0 ? 0 : last);
    if (four_byte_) {
        for (int digit = 0x30; digit <= 0x39; ++digit) {
            run_bytes_[digit] = true;
        }
        // GB18030's lead bytes lie above the digits: the run bytes are the two ranges.
        with_digits_ = one_lead_range && low_ > 0x39;
    } else {
        one_range_ = one_lead_range;
    }
}

#if defined(__SSE2__)
// Inline: RunStart is called for every candidate, often to step back over a byte or two.
inline std::size_t LeadRunScanner::RunStartSse2(const unsigned char* bytes, std::size_t floor,
                                                std::size_t end) const {
    std::size_t start = end;
    if (one_range_ || with_digits_) {
        const __m128i low = _mm_set1_epi8(static_cast<char>(low_));
        const __m128i span = _mm_set1_epi8(static_cast<char>(high_ - low_));
        const __m128i digit_low = _mm_set1_epi8('0');
        const __m128i digit_span = _mm_set1_epi8(9);
        while (start >= floor + 16) {
            // byte - low <= high - low, unsigned, marks a lead byte (or a digit).
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start - 16));
            const __m128i shifted = _mm_sub_epi8(block, low);
            __m128i in_run = _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
            if (with_digits_) {
                const __m128i digit = _mm_sub_epi8(block, digit_low);
                in_run =
                    _mm_or_si128(in_run, _mm_cmpeq_epi8(_mm_min_epu8(digit, digit_span), digit));
            }
            unsigned lead_mask = static_cast<unsigned>(_mm_movemask_epi8(in_run));
            if (lead_mask != 0xFFFF) {
                unsigned other = ~lead_mask & 0xFFFF;
                return start - 16 + static_cast<std::size_t>(32 - __builtin_clz(other));
            }
            start -= 16;
        }
    }
    return StepBackOverLeadBytes(run_bytes_, bytes, floor, start);
}
#endif

std::size_t LeadRunScanner::RunStartBytewise(const unsigned char* bytes, std::size_t floor,
                                             std::size_t end) const {
    return StepBackOverLeadBytes(run_bytes_, bytes, floor, end);
}

std::size_t LeadRunScanner::RunStart(const unsigned char* bytes, std::size_t floor,
                                     std::size_t end) const {
#if defined(__SSE2__)
    return RunStartSse2(bytes, floor, end);
#else
    return RunStartBytewise(bytes, floor, end);
#endif
}

std::size_t LeadRunKernels::RunStartBytewise(const LeadRunScanner& scanner,
                                             const unsigned char* bytes, std::size_t floor,
                                             std::size_t end) {
    return scanner.RunStartBytewise(bytes, floor, end);
}

#if defined(__SSE2__)
std::size_t LeadRunKernels::RunStartSse2(const LeadRunScanner& scanner, const unsigned char* bytes,
                                         std::size_t floor, std::size_t end) {
    return scanner.RunStartSse2(bytes, floor, end);
}
#endif

std::size_t LeadRunCursor::RunBefore(const unsigned char* bytes, std::size_t position,
                                     std::size_t& examined) {
    const std::size_t start = scanner_.RunStart(bytes, known_, position);
    examined += position - start;
    std::size_t run = 0;
    if (scanner_.FourByte()) {
        // A character starts where the run does, unless the run reaches back to the last
        // position known, whose phase then goes on.
        run = start == known_ ? run_at_known_ : LeadRunScanner::kAtStart;
        for (std::size_t i = start; i < position; ++i) {
            run = scanner_.NextPhase(run, bytes[i]);
        }
    } else {
        run = start == known_ ? run_at_known_ + (position - known_) : position - start;
    }
    known_ = position;
    run_at_known_ = run;
    return run;
}

}  // namespace quorvex
