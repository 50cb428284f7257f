/*
 * Judges UTF-8 with a table-driven state machine, and passes over the common text with faster
 * loops. The table is built at compile time from byte classes and NextState. Feeding alternates
 * between the two: while no character is pending, the block and ASCII skips run as far as they
 * can, then one byte goes through the table. The state is kept in the validator between pieces, so
 * a character may be split anywhere, and once it is malformed it stays so. The skips differ by
 * processor but only change the speed, not the verdict.
 */
#include "text/utf8_validation.h"

#include <array>

#include "text/utf8_blocks.h"
#include "text/utf8_validation_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

using State = Utf8Validator::State;

// What a byte can be in UTF-8, in the ranges that the table of well-formed sequences
// distinguishes.
enum ByteClass : std::uint8_t {
    kAscii,             // 00-7F
    kContinuationLow,   // 80-8F
    kContinuationMid,   // 90-9F
    kContinuationHigh,  // A0-BF
    // C0 and C1 could only start overlong two-byte forms, and F5 to FF would lead above U+10FFFF
    // or are no lead at all.
    kNeverValid,        // C0, C1, F5-FF
    kLeadOfTwo,         // C2-DF
    kLeadE0,            // E0
    kLeadOfThree,       // E1-EC, EE, EF
    kLeadED,            // ED
    kLeadF0,            // F0
    kLeadOfFour,        // F1-F3
    kLeadF4,            // F4
    kClassCount,
};

// The classes in byte order: each holds the bytes up to and including `last`.
struct ClassRange {
    unsigned last;
    ByteClass byte_class;
};
// Must ascend without gaps and end at FF: the loop below gives each byte the class of the first
// range whose `last` reaches it.
constexpr ClassRange kClassRanges[] = {
    {0x7F, kAscii},           {0x8F, kContinuationLow},
    {0x9F, kContinuationMid}, {0xBF, kContinuationHigh},
    {0xC1, kNeverValid},      {0xDF, kLeadOfTwo},
    {0xE0, kLeadE0},          {0xEC, kLeadOfThree},
    {0xED, kLeadED},          {0xEF, kLeadOfThree},
    {0xF0, kLeadF0},          {0xF3, kLeadOfFour},
    {0xF4, kLeadF4},          {0xFF, kNeverValid},
};

constexpr auto kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    // Carries on from one range to the next, so the second range starts at 80. Being wider than a
    // byte, it can pass FF and end the loop.
    unsigned byte = 0;
    for (const ClassRange& range : kClassRanges) {
        for (; byte <= range.last; ++byte) {
            classes[byte] = range.byte_class;
        }
    }
    return classes;
}();

// Gives the state after one more byte. E4 B8 AD goes from kComplete to kNeed2, kNeed1 and back to
// kComplete; ED A0 goes to kAfterED and then kMalformed, as A0 is kContinuationHigh and would
// start a surrogate.
constexpr State NextState(State state, ByteClass byte) {
    const bool any_continuation =
        byte == kContinuationLow || byte == kContinuationMid || byte == kContinuationHigh;
    switch (state) {
        case State::kComplete:
            switch (byte) {
                case kAscii:
                    return State::kComplete;
                case kLeadOfTwo:
                    return State::kNeed1;
                case kLeadE0:
                    return State::kAfterE0;
                case kLeadOfThree:
                    return State::kNeed2;
                case kLeadED:
                    return State::kAfterED;
                case kLeadF0:
                    return State::kAfterF0;
                case kLeadOfFour:
                    return State::kNeed3;
                case kLeadF4:
                    return State::kAfterF4;
                // A continuation byte with no lead before it, or a byte that is never valid.
                default:
                    return State::kMalformed;
            }
        case State::kNeed1:
            return any_continuation ? State::kComplete : State::kMalformed;
        case State::kNeed2:
            return any_continuation ? State::kNeed1 : State::kMalformed;
        case State::kNeed3:
            return any_continuation ? State::kNeed2 : State::kMalformed;
        case State::kAfterE0:
            return byte == kContinuationHigh ? State::kNeed1 : State::kMalformed;
        case State::kAfterED:
            return byte == kContinuationLow || byte == kContinuationMid ? State::kNeed1
                                                                        : State::kMalformed;
        case State::kAfterF0:
            return byte == kContinuationMid || byte == kContinuationHigh ? State::kNeed2
                                                                         : State::kMalformed;
        case State::kAfterF4:
            return byte == kContinuationLow ? State::kNeed2 : State::kMalformed;
        // kMalformed leads only to itself, so a later good byte cannot hide an earlier fault.
        default:
            return State::kMalformed;
    }
}

// Indexed by state, then by class rather than by byte, which keeps a row to kClassCount entries.
constexpr auto kTransitions = [] {
    std::array<std::array<State, kClassCount>, State::kStateCount> table{};
    for (unsigned state = 0; state < State::kStateCount; ++state) {
        for (unsigned byte = 0; byte < kClassCount; ++byte) {
            table[state][byte] = NextState(static_cast<State>(state), static_cast<ByteClass>(byte));
        }
    }
    return table;
}();

// Plain char may be signed; without the cast, bytes from 80 up could turn negative and fail the
// range tests and table look-ups.
inline unsigned ByteAt(const char* at) {
    return static_cast<unsigned char>(*at);
}

inline bool IsContinuation(unsigned byte) {
    return (byte & 0xC0) == 0x80;
}

const char* SkipAsciiBytewise(const char* at, const char* end) {
    while (at < end && ByteAt(at) < 0x80) {
        ++at;
    }
    return at;
}

#if defined(__SSE2__)
const char* SkipAsciiSse2(const char* at, const char* end) {
    while (end - at >= 16) {
        // One bit per byte, set where the byte is 80 or above. A mask of 0x0020 has five trailing
        // zeros, so the first non-ASCII byte is at + 5.
        const int high_bits =
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        if (high_bits != 0) {
            return at + __builtin_ctz(static_cast<unsigned>(high_bits));
        }
        at += 16;
    }
    // Fewer than sixteen bytes remain, and a full load would read past `end`.
    return SkipAsciiBytewise(at, end);
}
#endif

}  // namespace

// Most text is ASCII runs and whole two- or three-byte characters (Chinese is E4-E9 with two
// continuation bytes); those are passed over without the byte-wise state machine, which then
// sees only what is left: four-byte characters, the special leads, errors and pieces' ends.
template <Utf8Validator::AsciiSkip skip_ascii>
const char* Utf8Validator::SkipCompleteText(const char* at, const char* end) {
    // Must start between characters. Three bytes have to remain because the tests below read at +
    // 1 and at + 2.
    while (end - at >= 3) {
        const unsigned lead = ByteAt(at);
        if (lead < 0x80) {
            at = skip_ascii(at, end);
            continue;
        }
        // E0 and ED are left out because their second byte has a narrower range, which only the
        // state machine checks.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && IsContinuation(ByteAt(at + 1)) &&
            IsContinuation(ByteAt(at + 2))) {
            at += 3;
        } else if (lead >= 0xC2 && lead <= 0xDF && IsContinuation(ByteAt(at + 1))) {
            at += 2;
        } else {
            return at;
        }
        // Reached only after a two- or three-byte character was passed; the ASCII branch continues
        // before it.
        saw_non_ascii_ = true;
    }
    // The last one or two bytes may still be ASCII; a lead among them is left for the state
    // machine, which can wait for the next piece.
    return skip_ascii(at, end);
}

template <Utf8Validator::AsciiSkip skip_ascii>
bool Utf8Validator::FeedWith(std::string_view bytes, BlocksSkip skip_blocks) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end && state_ != kMalformed) {
        // The skips assume a character starts at `at`, so they must not run while continuation
        // bytes are due. If a piece ends after E4 B8, the next begins in kNeed1 and its first byte
        // goes straight to the table.
        if (state_ == kComplete) {
            if (skip_blocks != nullptr) {
                at = skip_blocks(at, end, saw_non_ascii_);
            }
            at = SkipCompleteText<skip_ascii>(at, end);
            if (at == end) {
                break;
            }
        }
        // Takes the byte at which the skips stopped. This guarantees progress even when they moved
        // nothing, and the skips resume once the character is complete.
        const unsigned byte = ByteAt(at++);
        saw_non_ascii_ = saw_non_ascii_ || byte >= 0x80;
        state_ = kTransitions[state_][kByteClasses[byte]];
    }
    return state_ != kMalformed;
}

bool Utf8Validator::Feed(std::string_view bytes) {
#if defined(__SSE2__)
    // The processor is asked once, on the first call. A null result leaves the ASCII skip and the
    // state machine to do the work.
    static const BlocksSkip blocks = Ssse3BlocksSkip();
    return FeedWith<SkipAsciiSse2>(bytes, blocks);
#else
    return FeedWith<SkipAsciiBytewise>(bytes);
#endif
}

bool Utf8ValidatorKernels::FeedBytewise(Utf8Validator& validator, std::string_view bytes) {
    return validator.FeedWith<SkipAsciiBytewise>(bytes);
}

#if defined(__SSE2__)
bool Utf8ValidatorKernels::FeedSse2(Utf8Validator& validator, std::string_view bytes) {
    return validator.FeedWith<SkipAsciiSse2>(bytes);
}

bool Utf8ValidatorKernels::FeedSsse3(Utf8Validator& validator, std::string_view bytes) {
    return validator.FeedWith<SkipAsciiSse2>(bytes, Ssse3BlocksSkip());
}
#endif

}  // namespace quorvex
