#include "diff/display_text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/code_page.h"
#include "text/code_page_tables.h"
#include "text/compact_pairs.h"
#include "text/utf8_validation.h"

namespace quorvex {
namespace {

// The most a byte can become ("\xNN"), and the slack of one table entry.
constexpr std::size_t kMostPerByte = 4;
constexpr std::size_t kSlack = 8;

char* PutEscaped(std::string_view bytes, char* to) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *to++ = '\\';
        *to++ = 'x';
        *to++ = kHex[value >> 4];
        *to++ = kHex[value & 0x0F];
    }
    return to;
}

char* PutCopied(std::string_view bytes, char* to) {
    if (bytes.empty()) {
        return to;  // an empty view may have no address, which memcpy must not get
    }
    std::memcpy(to, bytes.data(), bytes.size());
    return to + bytes.size();
}

// The length of the run of ASCII bytes from `from`.
std::size_t AsciiRun(const unsigned char* bytes, std::size_t from, std::size_t size) {
    std::size_t i = from;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t block;
        std::memcpy(&block, bytes + i, sizeof block);
        if ((block & 0x8080808080808080ULL) != 0) {
            break;
        }
    }
    while (i < size && bytes[i] < 0x80) {
        ++i;
    }
    return i - from;
}

// Copies the ASCII run at p, eight bytes at a time (the output has room for four bytes a
// byte in and eight more); returns where it ends.
const unsigned char* PutAsciiRun(const unsigned char* p, const unsigned char* end, char*& to) {
    char* out = to;
    while (end - p >= 8) {
        std::uint64_t block;
        std::memcpy(&block, p, sizeof block);
        std::memcpy(out, &block, sizeof block);
        const std::uint64_t high_bits = block & 0x8080808080808080ULL;
        if (high_bits != 0) {
            const auto ascii = static_cast<std::size_t>(std::countr_zero(high_bits) / 8);
            to = out + ascii;
            return p + ascii;
        }
        p += 8;
        out += 8;
    }
    while (p < end && *p < 0x80) {
        *out++ = static_cast<char>(*p++);
    }
    to = out;
    return p;
}

// The length of the well-formed UTF-8 sequence `lead` begins (Unicode's table of well-formed
// byte sequences), 0 when it begins none; the allowed range of its second byte in `low`,
// `high`.
std::size_t Utf8SequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
        return 4;
    }
    return 0;
}

char* PutUtf8(char32_t code_point, char* to) {
    if (code_point < 0x80) {
        *to++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *to++ = static_cast<char>(0xC0 | (code_point >> 6));
        *to++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (code_point >> 12));
        *to++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (code_point >> 18));
        *to++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return to;
}

}  // namespace

DisplayDecoder::DisplayDecoder(const Encoding& encoding) : form_(encoding.BytesForm()) {
    if (form_ == Encoding::Form::CodePage) {
        tables_ = &encoding.page->Tables();
    }
}

void DisplayDecoder::Decode(std::string_view piece, bool last, TextBuffer& out) {
    std::string joined;
    if (!carried_.empty()) {
        // A character was cut by the end of the last piece: it is decoded with this one.
        // Pieces are large and seldom cut one, so the copy costs little.
        joined = std::move(carried_);
        joined.append(piece);
        piece = joined;
    }
    char* const begin = out.Room(kMostPerByte * piece.size() + kSlack);
    char* to = begin;
    const std::size_t used = DecodeWhole(piece, last, to);
    out.Wrote(static_cast<std::size_t>(to - begin));
    carried_.assign(piece.substr(used));
}

std::size_t DisplayDecoder::DecodeWhole(std::string_view bytes, bool last, char*& to) const {
    switch (form_) {
        case Encoding::Form::Utf8:
            return DecodeUtf8(bytes, last, to);
        case Encoding::Form::CodePage:
            return DecodeCodePage(bytes, last, to);
        case Encoding::Form::Utf16LE:
            return DecodeUtf16<false>(bytes, last, to);
        case Encoding::Form::Utf16BE:
            return DecodeUtf16<true>(bytes, last, to);
    }
    return bytes.size();
}

std::size_t DisplayDecoder::DecodeUtf8(std::string_view text, bool last, char*& to) const {
    // Text that is all well-formed (the common case) is copied as it is.
    Utf8Validator validator;
    if (validator.Feed(text)) {
        if (validator.Finish()) {
            to = PutCopied(text, to);
            return text.size();
        }
        if (!last) {
            // Well-formed but for a character cut by the end: it waits for the next piece.
            std::size_t cut = text.size();
            while (cut > 0 && (static_cast<unsigned char>(text[cut - 1]) & 0xC0) == 0x80) {
                --cut;
            }
            cut -= cut > 0 ? 1 : 0;
            to = PutCopied(text.substr(0, cut), to);
            return cut;
        }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t end = i + AsciiRun(bytes, i, size);
        // Well-formed sequences are copied together with the ASCII around them.
        while (end < size) {
            unsigned char low;
            unsigned char high;
            const std::size_t length = Utf8SequenceLength(bytes[end], low, high);
            if (length == 0) {
                break;
            }
            std::size_t fits = 1;
            while (fits < length && end + fits < size &&
                   bytes[end + fits] >= (fits == 1 ? low : 0x80) &&
                   bytes[end + fits] <= (fits == 1 ? high : 0xBF)) {
                ++fits;
            }
            if (fits == length) {
                end += length;
                end += AsciiRun(bytes, end, size);
                continue;
            }
            if (end + fits == size && !last) {
                to = PutCopied(text.substr(i, end - i), to);
                return end;  // cut by the end of the piece: waits for the next
            }
            break;
        }
        to = PutCopied(text.substr(i, end - i), to);
        if (end < size) {
            to = PutEscaped(text.substr(end, 1), to);
            ++end;
        }
        i = end;
    }
    return size;
}

// Runs of ASCII and of double-byte characters go through the converter's own loops and
// compact table; what is left, a character at a time.
std::size_t DisplayDecoder::DecodeCodePage(std::string_view text, bool last, char*& to) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = bytes + text.size();
    const bool ascii_as_is = tables_->AsciiIsIdentity();
    const std::optional<CompactPairs> pairs = tables_->CompactPairRows() != nullptr
                                                  ? std::optional(CompactPairs(*tables_))
                                                  : std::nullopt;
    char* out = to;
    const unsigned char* p = bytes;
    while (p < end) {
        if (ascii_as_is && *p < 0x80) {
            p = PutAsciiRun(p, end, out);
            continue;
        }
        std::uint32_t entry;
        if (pairs && end - p >= 2 && pairs->Plain(p, entry)) {
            CompactPairs::Put(entry, out);
            p = pairs->PutRun(p + 2, end, out);
            continue;
        }
        const std::size_t step = DecodeCodePageChar(p, end, last, out);
        if (step == 0) {
            break;  // a character cut off: waits for the rest
        }
        p += step;
    }
    to = out;
    return static_cast<std::size_t>(p - bytes);
}

// A character is copied as the eight bytes of its table entry, of which only its length
// counts. Returns the bytes it took, 0 for a character cut off by the end of the piece.
std::size_t DisplayDecoder::DecodeCodePageChar(const unsigned char* p, const unsigned char* end,
                                               bool last, char*& out) const {
    static_assert(sizeof(DecodedChar) == 8);
    const auto available = static_cast<std::size_t>(end - p);
    const std::uint8_t slot = tables_->LeadSlots()[*p];
    const DecodedChar* decoded = &tables_->Singles()[*p];
    std::size_t step = 1;
    if (slot != CodePageTables::kNotLead) {
        if (available == 1 && !last) {
            return 0;  // a lead byte cut off: waits for its trail byte
        }
        if (available > 1) {
            decoded = &tables_->PairRows()[std::size_t{slot} * 256 + p[1]];
            step = 2;
        }
    }
    const std::string_view at(reinterpret_cast<const char*>(p), available);
    if (decoded->undecodable != 0 && decoded->consumed == CodePageTables::kFourByteEntry) {
        const FourByteDecoded sequence = tables_->DecodeFourByte(p, available, last);
        if (sequence.consumed == 0) {
            return 0;  // a four-byte sequence cut off: waits for the rest
        }
        out = sequence.undecodable ? PutEscaped(at.substr(0, sequence.consumed), out)
                                   : PutUtf8(sequence.code_point, out);
        return sequence.consumed;
    }
    if (decoded->undecodable != 0) {
        out = PutEscaped(at.substr(0, decoded->consumed), out);
        return decoded->consumed;
    }
    std::memcpy(out, decoded, sizeof(DecodedChar));
    out += decoded->length;
    return step;
}

template <bool kBigEndian>
std::size_t DisplayDecoder::DecodeUtf16(std::string_view text, bool last, char*& to) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto unit_at = [bytes](std::size_t i) -> char16_t {
        if constexpr (kBigEndian) {
            return static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        } else {
            return static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        }
    };
    std::size_t i = 0;
    while (i + 2 <= size) {
        const char16_t unit = unit_at(i);
        if (unit < 0xD800 || unit > 0xDFFF) {
            to = PutUtf8(unit, to);
            i += 2;
            continue;
        }
        if (unit <= 0xDBFF) {
            if (i + 4 > size && !last) {
                return i;  // a high surrogate whose partner may come next
            }
            if (i + 4 <= size) {
                const char16_t next = unit_at(i + 2);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    to = PutUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (next - 0xDC00), to);
                    i += 4;
                    continue;
                }
            }
        }
        to = PutEscaped(text.substr(i, 2), to);  // a surrogate without its partner
        i += 2;
    }
    if (i < size) {
        if (!last) {
            return i;
        }
        to = PutEscaped(text.substr(i), to);  // an odd last byte
    }
    return size;
}

}  // namespace quorvex
