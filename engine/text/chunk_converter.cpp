#include "text/chunk_converter.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/stream_errors.h"
#include "text/code_page.h"
#include "text/compact_pairs.h"

namespace quorvex {
namespace {

using Byte = unsigned char;

// Input is converted in blocks of this size, straight into the room of a buffer or into a
// scratch buffer that stays in cache and is then appended to a string.
constexpr std::size_t kBlock = 16 * 1024;
// A block's most output: a byte of input grows into at most five bytes of UTF-8 (one table
// entry), or a two-byte character of UTF-8 into four bytes of GB18030.
constexpr std::size_t kBlockOutput = kBlock * 5;
// Room past a block's worth of output: one character that starts in the block but ends
// after it, and the tail of a 16- or 32-byte vector store.
constexpr std::size_t kSlack = 64;
constexpr std::size_t kLongestSequence = 4;

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t unit) {
    return (unit & 0xF800) == 0xD800;
}
bool IsTrailSurrogate(char32_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}
bool IsContinuation(Byte byte) {
    return (byte & 0xC0) == 0x80;
}

// Counts kept in the sink while a block runs, so they can live in registers; and where in
// the block's output the first loss was written, with its character.
struct LossCounter {
    std::uint64_t substituted = 0;
    std::uint64_t best_fit = 0;
    std::uint64_t undecodable = 0;
    const char* first_at = nullptr;
    char32_t first_character = 0;
    bool first_undecodable = false;

    void Note(const char* at, char32_t character, bool undecodable) {
        if (first_at == nullptr) {
            first_at = at;
            first_character = character;
            first_undecodable = undecodable;
        }
    }

    void AddTo(ConversionLosses& losses) const {
        losses.substituted += substituted;
        losses.best_fit += best_fit;
        losses.undecodable += undecodable;
    }
};

// Calls put(code point) for each character of well-formed UTF-8 (a decoded table entry).
template <class Put>
void ForEachCodePoint(const char* utf8, std::size_t length, Put put) {
    const auto* p = reinterpret_cast<const Byte*>(utf8);
    const Byte* end = p + length;
    while (p < end) {
        char32_t code_point = *p;
        int trail = 0;
        if (code_point >= 0xF0) {
            code_point &= 0x07;
            trail = 3;
        } else if (code_point >= 0xE0) {
            code_point &= 0x0F;
            trail = 2;
        } else if (code_point >= 0xC0) {
            code_point &= 0x1F;
            trail = 1;
        }
        ++p;
        for (; trail > 0; --trail) {
            code_point = code_point << 6 | (*p++ & 0x3F);
        }
        put(code_point);
    }
}

// ----- Targets: each writes characters at `out` and counts what it could not keep.

// A decoded table entry, for a target that takes characters one code point at a time.
template <class Target>
void PutEachCodePoint(Target& target, const DecodedChar& decoded) {
    if (decoded.undecodable) {
        target.PutUndecodable();
        return;
    }
    ForEachCodePoint(decoded.utf8, decoded.length, [&target](char32_t c) { target.PutCode(c); });
}

class Utf8Target {
  public:
    static constexpr int kUnit = 1;
    explicit Utf8Target(char* out) : out_(out) {}

    void PutDecoded(const DecodedChar& decoded) {
        // The entry is eight bytes with the UTF-8 first; what lies past its length is
        // overwritten by the next character or cut off.
        std::memcpy(out_, &decoded, sizeof decoded);
        if (decoded.undecodable) [[unlikely]] {
            counter_.Note(out_, kReplacement, true);
            ++counter_.undecodable;
        }
        out_ += decoded.length;
    }
    void PutCode(char32_t code_point) {
        if (code_point < 0x80) {
            *out_++ = static_cast<char>(code_point);
        } else if (code_point < 0x800) {
            out_[0] = static_cast<char>(0xC0 | code_point >> 6);
            out_[1] = static_cast<char>(0x80 | (code_point & 0x3F));
            out_ += 2;
        } else if (code_point < 0x10000) {
            out_[0] = static_cast<char>(0xE0 | code_point >> 12);
            out_[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
            out_[2] = static_cast<char>(0x80 | (code_point & 0x3F));
            out_ += 3;
        } else {
            out_[0] = static_cast<char>(0xF0 | code_point >> 18);
            out_[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
            out_[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
            out_[3] = static_cast<char>(0x80 | (code_point & 0x3F));
            out_ += 4;
        }
    }
    void PutUndecodable() {
        counter_.Note(out_, kReplacement, true);
        PutCode(kReplacement);
        ++counter_.undecodable;
    }

    char*& out() { return out_; }
    const LossCounter& counter() const { return counter_; }

  private:
    char* out_;
    LossCounter counter_;
};

class AnsiTarget {
  public:
    static constexpr int kUnit = 1;
    AnsiTarget(char* out, const CodePageTables& page)
        : out_(out),
          compact_(page.CompactBmp()),
          rows_(page.ThreeByteRows()),
          bmp_(page.BmpEntries()),
          page_(page) {}

    void PutDecoded(const DecodedChar& decoded) { PutEachCodePoint(*this, decoded); }
    void PutCode(char32_t code_point) {
        // A double-byte character, as most of Chinese text is: one two-byte load and store.
        if (compact_ != nullptr && code_point < 0x10000) {
            const std::uint16_t pair = compact_[code_point];
            if (pair != 0) [[likely]] {
                std::memcpy(out_, &pair, sizeof pair);
                out_ += 2;
                return;
            }
        }
        const EncodedChar encoded =
            code_point < 0x10000 ? bmp_[code_point] : page_.Encode(code_point);
        if (encoded.kind != EncodedKind::Exact) [[unlikely]] {
            counter_.Note(out_, code_point, false);
            ++(encoded.kind == EncodedKind::BestFit ? counter_.best_fit : counter_.substituted);
        }
        Write(encoded);
    }
    // U+FFFD from the decoder: counted as undecodable, whatever the code page makes of it.
    void PutUndecodable() {
        counter_.Note(out_, kReplacement, true);
        Write(page_.Encode(kReplacement));
        ++counter_.undecodable;
    }

    // Runs of three-byte UTF-8 characters that the code page writes in two bytes (most of
    // Chinese text), eight and then four at a time, no further than `stop`: one test of the
    // shape of their bytes, and for each character two look-ups by its bytes (see
    // CodePageTables::ThreeByteRows) that go out together with the others', with no test of
    // its own. Returns where the run ends.
    const Byte* PutThreeByteRun(const Byte* p, const Byte* stop) {
        static_assert(std::endian::native == std::endian::little);
        if (rows_ == nullptr) {
            return p;
        }
        // Lead bytes 1110xxxx at every third byte from 0, continuation bytes 10xxxxxx between.
        constexpr std::uint64_t kMask[] = {0xC0F0C0C0F0C0C0F0, 0xF0C0C0F0C0C0F0C0,
                                           0xC0C0F0C0C0F0C0C0};
        constexpr std::uint64_t kShape[] = {0x80E08080E08080E0, 0xE08080E08080E080,
                                            0x8080E08080E08080};
        const auto word = [](const Byte* at) {
            std::uint64_t bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            return bytes;
        };
        // Kept in a register: stores through out_ could otherwise alias it.
        char* out = out_;
        while (stop - p >= 24) {
            const std::uint64_t misshapen = ((word(p) & kMask[0]) ^ kShape[0]) |
                                            ((word(p + 8) & kMask[1]) ^ kShape[1]) |
                                            ((word(p + 16) & kMask[2]) ^ kShape[2]);
            if (misshapen != 0 || !PutThreeByteChars<8>(p, out)) {
                break;
            }
            p += 24;
        }
        if (stop - p >= 12) {
            std::uint32_t tail;
            std::memcpy(&tail, p + 8, sizeof tail);
            if ((word(p) & kMask[0]) == kShape[0] &&
                (tail & static_cast<std::uint32_t>(kMask[1])) ==
                    static_cast<std::uint32_t>(kShape[1]) &&
                PutThreeByteChars<4>(p, out)) {
                p += 12;
            }
        }
        out_ = out;
        return p;
    }

    char*& out() { return out_; }
    const LossCounter& counter() const { return counter_; }

  private:
    void Write(EncodedChar encoded) {
        std::memcpy(out_, encoded.bytes, sizeof encoded.bytes);
        out_ += encoded.length;
    }

    // The pairs of the four three-byte characters at p, whose shape is checked, in the four
    // 16-bit lanes of a word; a lane is 0 for a character without one.
    std::uint64_t FourPairs(const Byte* p) const {
        const auto pair = [this, p](int i) -> std::uint64_t {
            const Byte* c = p + 3 * i;
            std::uint16_t first_two;
            std::memcpy(&first_two, c, sizeof first_two);
            const unsigned row = rows_[first_two - CodePageTables::kThreeByteRowsFirst];
            return compact_[row | (c[2] & 0x3Fu)];
        };
        return pair(0) | pair(1) << 16 | pair(2) << 32 | pair(3) << 48;
    }

    // Writes the pairs of the kCount three-byte characters at p, whose shape is checked,
    // unless one of them has none; returns whether it wrote them.
    template <int kCount>
    bool PutThreeByteChars(const Byte* p, char*& out) const {
        static_assert(kCount == 4 || kCount == 8);
        const std::uint64_t first = FourPairs(p);
        const std::uint64_t second = kCount == 8 ? FourPairs(p + 12) : first;
        // A lane of 0 in a word sets the top bit of a lane here.
        const auto zero_lanes = [](std::uint64_t word) {
            return (word - 0x0001000100010001) & ~word & 0x8000800080008000;
        };
        if ((zero_lanes(first) | zero_lanes(second)) != 0) {
            return false;
        }
        std::memcpy(out, &first, sizeof first);
        if (kCount == 8) {
            std::memcpy(out + 8, &second, sizeof second);
        }
        out += 2 * kCount;
        return true;
    }

    char* out_;
    const std::uint16_t* compact_;
    const std::uint16_t* rows_;
    const EncodedChar* bmp_;
    const CodePageTables& page_;
    LossCounter counter_;
};

// Writes UTF-16LE, which has a form for every character: it loses only what the source
// could not decode.
class Utf16Target {
  public:
    static constexpr int kUnit = 2;
    explicit Utf16Target(char* out) : out_(out) {}

    void PutDecoded(const DecodedChar& decoded) { PutEachCodePoint(*this, decoded); }
    void PutCode(char32_t code_point) {
        if (code_point < 0x10000) {
            PutUnit(code_point);
            return;
        }
        const char32_t above = code_point - 0x10000;
        PutUnit(0xD800 + (above >> 10));
        PutUnit(0xDC00 + (above & 0x3FF));
    }
    void PutUndecodable() {
        counter_.Note(out_, kReplacement, true);
        PutUnit(kReplacement);
        ++counter_.undecodable;
    }

    char*& out() { return out_; }
    const LossCounter& counter() const { return counter_; }

  private:
    void PutUnit(char32_t unit) {
        out_[0] = static_cast<char>(unit & 0xFF);
        out_[1] = static_cast<char>(unit >> 8);
        out_ += 2;
    }

    char* out_;
    LossCounter counter_;
};

// ----- Sources: Next() decodes one character at p and hands it to the target; it returns
// the bytes taken, or 0 when the character is cut off by `end` and more content follows.

class AnsiSource {
  public:
    static constexpr int kUnit = 1;
    explicit AnsiSource(const CodePageTables& page)
        : page_(page),
          singles_(page.Singles()),
          lead_slots_(page.LeadSlots()),
          pairs_(page.PairRows()) {}

    template <class Target>
    [[gnu::always_inline]] std::size_t Next(const Byte* p, const Byte* end, bool last,
                                            Target& target) const {
        const Byte byte = *p;
        const std::uint8_t slot = lead_slots_[byte];
        if (slot == CodePageTables::kNotLead) {
            target.PutDecoded(singles_[byte]);
            return 1;
        }
        if (end - p < 2) {
            if (!last) {
                return 0;
            }
            target.PutDecoded(singles_[byte]);  // a lead byte cut off by the end
            return 1;
        }
        const DecodedChar& decoded = pairs_[static_cast<std::size_t>(slot) * 256 + p[1]];
        // A branch, not the entry's count: the next character's address would otherwise
        // wait for this character's table look-up.
        if (decoded.consumed == 2) [[likely]] {
            target.PutDecoded(decoded);
            return 2;
        }
        return Unusual(decoded, p, end, last, target);
    }

  private:
    // A lead byte whose trail byte is read afresh, or the start of a four-byte sequence.
    template <class Target>
    [[gnu::noinline]] std::size_t Unusual(const DecodedChar& decoded, const Byte* p,
                                          const Byte* end, bool last, Target& target) const {
        if (decoded.consumed != CodePageTables::kFourByteEntry) {
            target.PutDecoded(decoded);
            return decoded.consumed;
        }
        const FourByteDecoded sequence =
            page_.DecodeFourByte(p, static_cast<std::size_t>(end - p), last);
        if (sequence.consumed == 0) {
            return 0;
        }
        if (sequence.undecodable) {
            target.PutUndecodable();
        } else {
            target.PutCode(sequence.code_point);
        }
        return sequence.consumed;
    }

    const CodePageTables& page_;
    const DecodedChar* singles_;
    const std::uint8_t* lead_slots_;
    const DecodedChar* pairs_;
};

// The same decoding into UTF-8 with the compact pair table: a pair is one four-byte load
// and one four-byte store (the fourth byte is overwritten by the next character, or lies
// in the block's slack), and one test sends the rare entries to the full table.
class CompactAnsiSource {
  public:
    static constexpr int kUnit = 1;
    explicit CompactAnsiSource(const CodePageTables& page) : full_(page), pairs_(page) {}

    const Byte* PutPairRun(const Byte* p, const Byte* stop, Utf8Target& target) const {
        return pairs_.PutRun(p, stop, target.out());
    }

    [[gnu::always_inline]] std::size_t Next(const Byte* p, const Byte* end, bool last,
                                            Utf8Target& target) const {
        std::uint32_t entry;
        if (end - p < 2 || !pairs_.Plain(p, entry)) [[unlikely]] {
            return full_.Next(p, end, last, target);
        }
        CompactPairs::Put(entry, target.out());
        return 2;
    }

  private:
    AnsiSource full_;
    CompactPairs pairs_;
};

// Ill-formed UTF-8 becomes one U+FFFD per maximal subpart (the longest start of a
// well-formed sequence, or a single byte), as ICU's UTF-8 converter reports them.
class Utf8Source {
  public:
    static constexpr int kUnit = 1;

    template <class Target>
    [[gnu::always_inline]] std::size_t Next(const Byte* p, const Byte* end, bool last,
                                            Target& target) const {
        const Byte lead = *p;
        if (lead < 0x80) {
            target.PutCode(lead);
            return 1;
        }
        // Well-formed two-, three- and four-byte characters (all of Chinese text) first,
        // without a loop; whatever these checks do not pass is taken apart below.
        const auto available = static_cast<std::size_t>(end - p);
        if ((lead & 0xF0) == 0xE0 && available >= 3) {
            const char32_t code_point = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            if (IsContinuation(p[1]) && IsContinuation(p[2]) && code_point >= 0x800 &&
                !IsSurrogate(code_point)) {
                target.PutCode(code_point);
                return 3;
            }
        } else if (lead >= 0xC2 && lead <= 0xDF && available >= 2 && IsContinuation(p[1])) {
            target.PutCode((lead & 0x1Fu) << 6 | (p[1] & 0x3Fu));
            return 2;
        } else if ((lead & 0xF8) == 0xF0 && available >= 4) {
            // Emoji and rare characters, which GB18030 keeps, are common enough in its text.
            const char32_t code_point =
                (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
            if (IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3]) &&
                code_point >= 0x10000 && code_point <= 0x10FFFF) {
                target.PutCode(code_point);
                return 4;
            }
        }
        return NextCarefully(p, available, last, target);
    }

  private:
    template <class Target>
    static std::size_t NextCarefully(const Byte* p, std::size_t available, bool last,
                                     Target& target) {
        const Byte lead = *p;
        std::size_t length = 0;
        Byte low = 0x80;
        Byte high = 0xBF;
        char32_t code_point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code_point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code_point = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code_point = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            target.PutUndecodable();
            return 1;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (i == available) {
                if (!last) {
                    return 0;
                }
                target.PutUndecodable();
                return available;
            }
            const Byte byte = p[i];
            const bool fits = i == 1 ? byte >= low && byte <= high : IsContinuation(byte);
            if (!fits) {
                target.PutUndecodable();
                return i;
            }
            code_point = code_point << 6 | (byte & 0x3F);
        }
        target.PutCode(code_point);
        return length;
    }
};

// Unpaired surrogates and an odd byte at the end become U+FFFD, as ICU's UTF-16LE and
// UTF-16BE converters report them.
template <bool kBigEndian>
class Utf16Source {
  public:
    static constexpr int kUnit = 2;
    static constexpr bool kHighByteFirst = kBigEndian;

    template <class Target>
    [[gnu::always_inline]] std::size_t Next(const Byte* p, const Byte* end, bool last,
                                            Target& target) const {
        const std::size_t available = static_cast<std::size_t>(end - p);
        if (available < 2) {
            return Cut(available, last, target);
        }
        const char32_t unit = UnitAt(p);
        if (!IsSurrogate(unit)) {
            target.PutCode(unit);
            return 2;
        }
        if (IsTrailSurrogate(unit)) {
            target.PutUndecodable();
            return 2;
        }
        if (available < 4) {
            return Cut(available, last, target);
        }
        const char32_t trail = UnitAt(p + 2);
        if (!IsTrailSurrogate(trail)) {
            target.PutUndecodable();
            return 2;
        }
        target.PutCode(0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
        return 4;
    }

  private:
    static char32_t UnitAt(const Byte* p) {
        if constexpr (kBigEndian) {
            return static_cast<char32_t>(p[0] << 8 | p[1]);
        } else {
            return static_cast<char32_t>(p[0] | p[1] << 8);
        }
    }

    template <class Target>
    static std::size_t Cut(std::size_t available, bool last, Target& target) {
        if (!last) {
            return 0;
        }
        target.PutUndecodable();
        return available;
    }
};

// ----- ASCII runs, copied 16 bytes at a time.

// The byte of a UTF-16 unit that holds an ASCII character, and the one that is then zero.
template <class Source>
constexpr int kAsciiByte = Source::kHighByteFirst ? 1 : 0;
template <class Source>
constexpr int kZeroByte = 1 - kAsciiByte<Source>;

template <class Source>
bool AsciiAt(const Byte* p, const Byte* end) {
    if constexpr (Source::kUnit == 1) {
        return *p < 0x80;
    } else {
        return end - p >= 2 && p[kAsciiByte<Source>] < 0x80 && p[kZeroByte<Source>] == 0;
    }
}

struct Copied {
    const Byte* in;
    char* out;
};

// Copies the ASCII run at p (at least its first character), no further than `stop`, into
// one-byte output (a code page or UTF-8). Takes and returns the output position by value,
// so the caller can keep it in a register. kVector copies 16 bytes at a time.
template <class Source, bool kVector>
Copied CopyAscii(const Byte* p, const Byte* stop, const Byte* end, char* out) {
    if constexpr (Source::kUnit == 1) {
#ifdef __SSE2__
        while (kVector && stop - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned high_bits = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            const unsigned ascii =
                high_bits == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high_bits));
            p += ascii;
            out += ascii;
            if (ascii < 16) {
                return {p, out};
            }
        }
#endif
        for (; p < stop && *p < 0x80; ++p) {
            *out++ = static_cast<char>(*p);
        }
        return {p, out};
    } else {
#ifdef __SSE2__
        const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (kVector && stop - p >= 16) {
            __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if constexpr (Source::kHighByteFirst) {
                // Into the order of the lanes, so that one test and one pack serve both.
                units = _mm_or_si128(_mm_srli_epi16(units, 8), _mm_slli_epi16(units, 8));
            }
            const __m128i ascii_units =
                _mm_cmpeq_epi16(_mm_and_si128(units, not_ascii), _mm_setzero_si128());
            const unsigned ascii_bytes = static_cast<unsigned>(_mm_movemask_epi8(ascii_units));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            const unsigned ascii =
                ascii_bytes == 0xFFFF ? 8 : static_cast<unsigned>(__builtin_ctz(~ascii_bytes)) / 2;
            p += ascii * 2;
            out += ascii;
            if (ascii < 8) {
                return {p, out};
            }
        }
#endif
        for (; p < stop && AsciiAt<Source>(p, end); p += 2) {
            *out++ = static_cast<char>(p[kAsciiByte<Source>]);
        }
        return {p, out};
    }
}

// Converts the characters that start before `stop` (reading on to `end` for the last
// one); returns where it stopped, before `stop` only when a character is cut off.
template <class Source, class Target, bool kVector>
const Byte* Run(const Source& source, Target& target, const Byte* p, const Byte* stop,
                const Byte* end, bool last, bool ascii_as_is) {
    while (p < stop) {
        // ASCII runs are copied as they are into one-byte output only.
        if (Target::kUnit == 1 && ascii_as_is && AsciiAt<Source>(p, end)) {
            const Copied copied = CopyAscii<Source, kVector>(p, stop, end, target.out());
            p = copied.in;
            target.out() = copied.out;
            continue;
        }
        if constexpr (std::is_same_v<Source, Utf8Source> && std::is_same_v<Target, AnsiTarget>) {
            if (*p >= 0xE0) {
                p = target.PutThreeByteRun(p, stop);
                if (p >= stop) {
                    break;
                }
            }
        } else if constexpr (std::is_same_v<Source, CompactAnsiSource>) {
            p = source.PutPairRun(p, stop, target);
            if (p >= stop) {
                break;
            }
        }
        const std::size_t taken = source.Next(p, end, last, target);
        if (taken == 0) {
            break;
        }
        p += taken;
    }
    return p;
}

}  // namespace

ConversionLosses& ConversionLosses::operator+=(const ConversionLosses& other) {
    substituted += other.substituted;
    best_fit += other.best_fit;
    undecodable += other.undecodable;
    return *this;
}

struct ChunkConverter::State {
    using Runner = const Byte* (*)(const State&, const Byte* p, const Byte* stop, const Byte* end,
                                   bool last, char*& out, LossCounter& counter);

    const CodePageTables* source_page = nullptr;
    const CodePageTables* target_page = nullptr;
    bool ascii_as_is = true;
    Runner runner = nullptr;
    ConversionLosses losses;
    std::optional<FirstLoss> first_loss;
    std::uint64_t output_size = 0;  // bytes appended to the outputs so far
    std::array<Byte, 2 * kLongestSequence> held{};
    std::size_t held_size = 0;
    std::unique_ptr<char[]> scratch;

    template <class Source, class Target, bool kVector>
    static const Byte* RunWith(const State& state, const Byte* p, const Byte* stop, const Byte* end,
                               bool last, char*& out, LossCounter& counter) {
        const Source source = MakeSource<Source>(state);
        Target target = MakeTarget<Target>(state, out);
        p = Run<Source, Target, kVector>(source, target, p, stop, end, last, state.ascii_as_is);
        out = target.out();
        counter = target.counter();
        return p;
    }

    template <class Source>
    static Source MakeSource(const State& state) {
        if constexpr (std::is_same_v<Source, AnsiSource> ||
                      std::is_same_v<Source, CompactAnsiSource>) {
            return Source(*state.source_page);
        } else {
            return Source();
        }
    }
    template <class Target>
    static Target MakeTarget(const State& state, char* out) {
        if constexpr (std::is_same_v<Target, AnsiTarget>) {
            return AnsiTarget(out, *state.target_page);
        } else {
            return Target(out);
        }
    }

    template <class Source, bool kVector>
    static Runner ChooseTarget(Encoding::Form to) {
        switch (to) {
            case Encoding::Form::CodePage:
                return &RunWith<Source, AnsiTarget, kVector>;
            case Encoding::Form::Utf16LE:
                return &RunWith<Source, Utf16Target, kVector>;
            case Encoding::Form::Utf8:
            case Encoding::Form::Utf16BE:  // no export writes it; refused as the converter is made
                break;
        }
        return &RunWith<Source, Utf8Target, kVector>;
    }

    template <bool kVector>
    static Runner Choose(Encoding::Form from, Encoding::Form to, bool compact_pairs) {
        switch (from) {
            case Encoding::Form::CodePage:
                if (compact_pairs && to == Encoding::Form::Utf8) {
                    return &RunWith<CompactAnsiSource, Utf8Target, kVector>;
                }
                return ChooseTarget<AnsiSource, kVector>(to);
            case Encoding::Form::Utf8:
                return ChooseTarget<Utf8Source, kVector>(to);
            case Encoding::Form::Utf16LE:
                break;
            case Encoding::Form::Utf16BE:
                return ChooseTarget<Utf16Source<true>, kVector>(to);
        }
        return ChooseTarget<Utf16Source<false>, kVector>(to);
    }

    // Where a block's output is written: a string's output goes through the scratch buffer
    // (a string's room cannot be written before it is resized, which would clear it), a
    // buffer's straight into its room.
    // The scratch buffer is made for the first string: a conversion into buffers needs none.
    char* OutputStart(std::string&) {
        if (!scratch) {
            scratch = std::make_unique<char[]>(kBlockOutput + kSlack);
        }
        return scratch.get();
    }
    char* OutputStart(ByteBuffer& out) { return out.RoomAfter(kBlockOutput + kSlack); }
    void OutputDone(std::string& out, const char* start, std::size_t size) {
        out.append(start, size);
    }
    void OutputDone(ByteBuffer& out, const char*, std::size_t size) { out.Extend(size); }

    template <class Out>
    const Byte* RunInto(const Byte* p, const Byte* stop, const Byte* end, bool last, Out& out) {
        char* const start = OutputStart(out);
        char* written = start;
        LossCounter counter;
        p = runner(*this, p, stop, end, last, written, counter);
        const auto size = static_cast<std::size_t>(written - start);
        OutputDone(out, start, size);
        counter.AddTo(losses);
        if (counter.first_at != nullptr && !first_loss) {
            first_loss =
                FirstLoss{output_size + static_cast<std::uint64_t>(counter.first_at - start),
                          counter.first_character, counter.first_undecodable};
        }
        output_size += size;
        return p;
    }

    // Finishes the held-back character with the first bytes of the chunk; returns how many
    // bytes of the chunk that took, or the whole chunk when it is still not enough.
    template <class Out>
    std::size_t FinishHeld(std::string_view chunk, bool last, Out& out) {
        std::array<Byte, 4 * kLongestSequence> joined{};
        const std::size_t take = std::min(chunk.size(), kLongestSequence);
        std::memcpy(joined.data(), held.data(), held_size);
        if (take > 0) {  // an empty view may have no data pointer
            std::memcpy(joined.data() + held_size, chunk.data(), take);
        }
        const std::size_t joined_size = held_size + take;
        const Byte* begin = joined.data();
        const Byte* stop = RunInto(begin, begin + held_size, begin + joined_size,
                                   last && take == chunk.size(), out);
        const auto used = static_cast<std::size_t>(stop - begin);
        if (used < held_size) {
            // Only when the whole (short) chunk was not enough to finish the character.
            held_size = joined_size - used;
            std::memmove(held.data(), begin + used, held_size);
            return chunk.size();
        }
        const std::size_t from_chunk = used - held_size;
        held_size = 0;
        return from_chunk;
    }
};

ChunkConverter::ChunkConverter(const Encoding& from, const Encoding& to, Kernel kernel)
    : state_(std::make_unique<State>()) {
    const Encoding::Form from_form = from.BytesForm();
    const Encoding::Form to_form = to.BytesForm();
    if (to_form == Encoding::Form::Utf16BE) {
        throw EEncodingError("Content is not converted into " + to.Label());
    }
    if (from_form == Encoding::Form::CodePage) {
        state_->source_page = &from.page->Tables();
    }
    if (to_form == Encoding::Form::CodePage) {
        state_->target_page = &to.page->Tables();
    }
    state_->ascii_as_is =
        (state_->source_page == nullptr || state_->source_page->AsciiIsIdentity()) &&
        (state_->target_page == nullptr || state_->target_page->AsciiIsIdentity());
    const bool compact_pairs =
        state_->source_page != nullptr && state_->source_page->CompactPairRows() != nullptr;
    state_->runner = kernel == Kernel::Scalar
                         ? State::Choose<false>(from_form, to_form, compact_pairs)
                         : State::Choose<true>(from_form, to_form, compact_pairs);
}

ChunkConverter::~ChunkConverter() = default;
ChunkConverter::ChunkConverter(ChunkConverter&&) noexcept = default;
ChunkConverter& ChunkConverter::operator=(ChunkConverter&&) noexcept = default;

void ChunkConverter::Convert(std::string_view chunk, bool last, std::string& out) {
    ConvertInto(chunk, last, out);
}

void ChunkConverter::Convert(std::string_view chunk, bool last, ByteBuffer& out) {
    ConvertInto(chunk, last, out);
}

template <class Out>
void ChunkConverter::ConvertInto(std::string_view chunk, bool last, Out& out) {
    State& state = *state_;
    if (state.held_size > 0) {
        chunk.remove_prefix(state.FinishHeld(chunk, last, out));
        if (state.held_size > 0) {
            return;
        }
    }
    const auto* p = reinterpret_cast<const Byte*>(chunk.data());
    const Byte* end = p + chunk.size();
    while (p < end) {
        const Byte* stop = p + std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - p));
        p = state.RunInto(p, stop, end, last, out);
        if (p < stop) {
            state.held_size = static_cast<std::size_t>(end - p);
            std::memcpy(state.held.data(), p, state.held_size);
            break;
        }
    }
}

const ConversionLosses& ChunkConverter::losses() const {
    return state_->losses;
}

const std::optional<FirstLoss>& ChunkConverter::first_loss() const {
    return state_->first_loss;
}

}  // namespace quorvex
