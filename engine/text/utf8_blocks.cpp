#include "text/utf8_blocks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvex {

#if defined(__x86_64__)
namespace {

// What a pair of bytes can be wrong with, one bit each. A byte and the one before it are
// looked up three times: by the earlier byte's high and low nibble and the later byte's
// high nibble; a fault is there when all three look-ups have its bit.
constexpr unsigned char kTooShort = 1 << 0;      // a lead, then no continuation
constexpr unsigned char kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr unsigned char kOverlong3 = 1 << 2;     // E0 80-9F
constexpr unsigned char kTooLarge = 1 << 3;      // F4 90-BF, F5-FF then a continuation
constexpr unsigned char kSurrogate = 1 << 4;     // ED A0-BF
constexpr unsigned char kOverlong2 = 1 << 5;     // C0, C1 then a continuation
constexpr unsigned char kTooLarge1000 = 1 << 6;  // F5-FF 80-8F
constexpr unsigned char kOverlong4 = 1 << 6;     // F0 80-8F (never with the one above)
constexpr unsigned char kTwoConts = 1 << 7;      // a continuation, then another
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;

#define QX_BYTES(...) _mm_setr_epi8(__VA_ARGS__)

[[gnu::target("ssse3")]] inline __m128i Lookup(__m128i nibbles, __m128i table) {
    return _mm_shuffle_epi8(table, nibbles);
}

// The bytes of `current` moved `n` places later, with the last of `previous` in front.
template <int n>
[[gnu::target("ssse3")]] inline __m128i Before(__m128i current, __m128i previous) {
    return _mm_alignr_epi8(current, previous, 16 - n);
}

[[gnu::target("ssse3")]] __m128i Faults(__m128i current, __m128i previous) {
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    const __m128i prev1 = Before<1>(current, previous);
    const auto c = [](unsigned char v) { return static_cast<char>(v); };
    const __m128i by_first_high = Lookup(
        _mm_and_si128(_mm_srli_epi16(prev1, 4), low_nibble),
        QX_BYTES(c(kTooLong), c(kTooLong), c(kTooLong), c(kTooLong), c(kTooLong), c(kTooLong),
                 c(kTooLong), c(kTooLong), c(kTwoConts), c(kTwoConts), c(kTwoConts), c(kTwoConts),
                 c(kTooShort | kOverlong2), c(kTooShort), c(kTooShort | kOverlong3 | kSurrogate),
                 c(kTooShort | kTooLarge | kTooLarge1000 | kOverlong4)));
    const __m128i by_first_low = Lookup(
        _mm_and_si128(prev1, low_nibble),
        QX_BYTES(c(kCarry | kOverlong3 | kOverlong2 | kOverlong4), c(kCarry | kOverlong2),
                 c(kCarry), c(kCarry), c(kCarry | kTooLarge), c(kCarry | kTooLarge | kTooLarge1000),
                 c(kCarry | kTooLarge | kTooLarge1000), c(kCarry | kTooLarge | kTooLarge1000),
                 c(kCarry | kTooLarge | kTooLarge1000), c(kCarry | kTooLarge | kTooLarge1000),
                 c(kCarry | kTooLarge | kTooLarge1000), c(kCarry | kTooLarge | kTooLarge1000),
                 c(kCarry | kTooLarge | kTooLarge1000),
                 c(kCarry | kTooLarge | kTooLarge1000 | kSurrogate),
                 c(kCarry | kTooLarge | kTooLarge1000), c(kCarry | kTooLarge | kTooLarge1000)));
    constexpr unsigned char kAfterAnyLead = kTooLong | kOverlong2 | kTwoConts;
    const __m128i by_second_high = Lookup(
        _mm_and_si128(_mm_srli_epi16(current, 4), low_nibble),
        QX_BYTES(
            c(kTooShort), c(kTooShort), c(kTooShort), c(kTooShort), c(kTooShort), c(kTooShort),
            c(kTooShort), c(kTooShort), c(kAfterAnyLead | kOverlong3 | kTooLarge1000 | kOverlong4),
            c(kAfterAnyLead | kOverlong3 | kTooLarge), c(kAfterAnyLead | kSurrogate | kTooLarge),
            c(kAfterAnyLead | kSurrogate | kTooLarge), c(kTooShort), c(kTooShort), c(kTooShort),
            c(kTooShort)));
    const __m128i pair_faults =
        _mm_and_si128(_mm_and_si128(by_first_high, by_first_low), by_second_high);
    // A continuation two bytes after E0-FF or three after F0-FF is due, not a fault.
    const __m128i third =
        _mm_subs_epu8(Before<2>(current, previous), _mm_set1_epi8(c(0xE0 - 0x80)));
    const __m128i fourth =
        _mm_subs_epu8(Before<3>(current, previous), _mm_set1_epi8(c(0xF0 - 0x80)));
    const __m128i due = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(c(0x80)));
    return _mm_xor_si128(pair_faults, due);
}

#undef QX_BYTES

// Where the character that holds the byte at `at` begins, looking back no further than
// `start` (where a character begins): a lead byte up to three bytes before whose
// character reaches `at`.
const char* CharacterStart(const char* at, const char* start) {
    for (int back = 1; back <= 3 && at - back >= start; ++back) {
        const auto byte = static_cast<unsigned char>(at[-back]);
        if (byte < 0x80) {
            return at;
        }
        if (byte >= 0xC0) {
            const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? at - back : at;
        }
    }
    return at;
}

[[gnu::target("ssse3")]] const char* SkipBlocksSsse3(const char* at, const char* end,
                                                     bool& saw_non_ascii) {
    const char* const start = at;
    __m128i previous = _mm_setzero_si128();
    __m128i high_bits = _mm_setzero_si128();
    while (end - at >= 16) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(current) == 0 && _mm_movemask_epi8(previous) == 0) {
            // ASCII after ASCII: nothing to judge, nothing pending.
            previous = current;
            at += 16;
            continue;
        }
        const __m128i faults = Faults(current, previous);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        high_bits = _mm_or_si128(high_bits, current);
        previous = current;
        at += 16;
    }
    if (_mm_movemask_epi8(high_bits) != 0) {
        saw_non_ascii = true;
    }
    return CharacterStart(at, start);
}

}  // namespace

WholeBlocksSkip Ssse3BlocksSkip() {
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    return has_ssse3 ? &SkipBlocksSsse3 : nullptr;
}

#else

WholeBlocksSkip Ssse3BlocksSkip() {
    return nullptr;
}

#endif

}  // namespace quorvex
