#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct UConverter;

namespace quorvex {

// lead[b] is true when byte b starts a double-byte character of the code page.
using LeadByteSet = std::array<bool, 256>;

// One character of the code page as ICU decodes it, ready to be copied out as UTF-8.
struct DecodedChar {
    char utf8[5];              // the first `length` bytes are the character(s) in UTF-8
    std::uint8_t length;       // 1 to 5
    std::uint8_t consumed;     // bytes of input taken: a pair whose trail byte is not
                               // taken yields U+FFFD for the lead byte alone
    std::uint8_t undecodable;  // 1 when the bytes are undefined or illegal (U+FFFD)
};
static_assert(sizeof(DecodedChar) == 8);

// What became of a character encoded into the code page.
enum class EncodedKind : std::uint8_t {
    Exact = 0,        // a round-trip mapping
    BestFit = 1,      // one of ICU's fallback (best-fit) mappings
    Substituted = 2,  // no mapping: the substitution character "?"
};

// A character as the code page writes it: one byte, a lead and a trail byte, GB18030's four
// bytes, or nothing (ICU's substitution drops default-ignorable characters the code page
// lacks).
struct EncodedChar {
    char bytes[4] = {};       // the first `length` bytes are written
    std::uint8_t length = 0;  // 0, 1, 2 or 4
    EncodedKind kind = EncodedKind::Exact;
};
static_assert(sizeof(EncodedChar) == 6);

// What a GB18030 sequence that starts with a lead byte and a byte 30-39 is.
struct FourByteDecoded {
    char32_t code_point = 0;    // U+FFFD where undecodable
    std::uint8_t consumed = 0;  // bytes taken; 0 when the content ends before it is known
    bool undecodable = false;
};

// Decode and encode tables of an ASCII-based single- or double-byte code page or GB18030, taken
// once from ICU's converter as the export conversion configures it: undefined and illegal bytes
// decode to U+FFFD, characters the code page lacks encode to "?" or ICU's best fit. With
// them a conversion looks characters up instead of calling ICU for every buffer.
class CodePageTables {
  public:
    // The tables of the ICU converter of that name, whose lead bytes the CodePage knows (it
    // builds its own once, see CodePage::Tables). Throws EEncodingError when the converter is not a
    // stateless code page of one- and two-byte characters.
    // `four_byte`: the converter is GB18030's, whose four-byte sequences are tabulated too.
    CodePageTables(const std::string& converter_name, const LeadByteSet& lead_bytes,
                   bool four_byte = false);

    bool IsLead(std::uint8_t byte) const { return lead_slot_[byte] != kNotLead; }

    EncodedChar Encode(char32_t code_point) const {
        if (code_point < 0x10000) {
            return bmp_[code_point];
        }
        if (four_byte_) {
            return FourByteChar(supplementary_first_ + (code_point - 0x10000));
        }
        return EncodeSupplementary(code_point);
    }

    bool HasFourByteSequences() const { return four_byte_; }
    // For GB18030 content at p that starts with a lead byte and a byte 30-39, `available`
    // bytes of it at hand (at least two): as ICU decodes it. A sequence of the wrong shape
    // is the lead byte alone, undecodable, and the bytes after it are read afresh; one cut
    // off by the end of the content (`last`) is undecodable as a whole.
    FourByteDecoded DecodeFourByte(const unsigned char* p, std::size_t available, bool last) const;
    // The entry of PairRows() for a lead byte and a byte 30-39 in GB18030: consumed is 0,
    // and DecodeFourByte tells what the sequence is.
    static constexpr std::uint8_t kFourByteEntry = 0;

    // The tables as arrays, for inner loops that keep their addresses in registers:
    // Singles()[byte] is a non-lead byte, or a lead byte cut off by the end of the content;
    // LeadSlots()[byte] is kNotLead or the row of PairRows() that holds the lead byte's 256
    // pairs; BmpEntries()[code point].
    const DecodedChar* Singles() const { return single_.data(); }
    const std::uint8_t* LeadSlots() const { return lead_slot_.data(); }
    const DecodedChar* PairRows() const { return pairs_.data(); }
    // The pairs again in four bytes each (see kCompact...), half the size of PairRows() so
    // that more of it stays in the processor's nearest caches; null for a code page with a
    // pair whose UTF-8 is longer than three bytes.
    const std::uint32_t* CompactPairRows() const {
        return compact_pairs_.empty() ? nullptr : compact_pairs_.data();
    }
    // A compact pair: its UTF-8 in the low three bytes (little-endian: first in memory), its
    // length in the low bits of the fourth, and two flags for the entries that need the full
    // DecodedChar (U+FFFD, or a trail byte not taken).
    static constexpr std::uint32_t kCompactLengthMask = 0x03u << 24;
    static constexpr std::uint32_t kCompactRare = 0x04u << 24;
    const EncodedChar* BmpEntries() const { return bmp_.data(); }
    // For a code page with double-byte characters: CompactBmp()[code point] is the two bytes
    // of a character written exactly as two bytes (little-endian: the lead byte first in
    // memory), and 0 for every other code point, which the full entry then tells about.
    // Half the size of BmpEntries(), for the same reason as the compact pairs; else null.
    const std::uint16_t* CompactBmp() const {
        return compact_bmp_.empty() ? nullptr : compact_bmp_.data();
    }
    // The first level of a look-up of three-byte UTF-8 characters by their bytes, for runs of
    // them (most of Chinese text) without decoding each: for the first two bytes read as a
    // little-endian number n, ThreeByteRows()[n - kThreeByteRowsFirst] is the code point of
    // the character they begin with its last six bits clear, so that
    // CompactBmp()[row | (third byte & 0x3F)] is its pair. Two bytes that begin no character
    // (an overlong form, a surrogate, no lead and continuation byte) lead to a row of
    // surrogates, whose compact entries are all 0. Null where CompactBmp() is.
    const std::uint16_t* ThreeByteRows() const {
        return three_byte_rows_.empty() ? nullptr : three_byte_rows_.data();
    }
    static constexpr std::uint16_t kThreeByteRowsFirst = 0x80E0;  // E0 80
    static constexpr std::uint16_t kThreeByteRowsLast = 0xBFEF;   // EF BF
    static constexpr std::uint8_t kNotLead = 0xFF;

    // Bytes 00-7F decode to U+0000-U+007F and back, so ASCII runs can be copied as they are.
    bool AsciiIsIdentity() const { return ascii_is_identity_; }
    const std::string& ConverterName() const { return converter_name_; }

  private:
    // GB18030's four-byte sequences are numbered by each byte's place times the ways the
    // bytes after it can go (126 lead bytes, 10 digits), in the order of the bytes.
    static EncodedChar FourByteChar(std::uint32_t number) {
        EncodedChar encoded;
        encoded.bytes[3] = static_cast<char>(0x30 + number % 10);
        number /= 10;
        encoded.bytes[2] = static_cast<char>(0x81 + number % 126);
        number /= 126;
        encoded.bytes[1] = static_cast<char>(0x30 + number % 10);
        encoded.bytes[0] = static_cast<char>(0x81 + number / 10);
        encoded.length = 4;
        return encoded;
    }
    EncodedChar EncodeSupplementary(char32_t code_point) const;
    void BuildDecoding(UConverter* decoder, const LeadByteSet& lead);
    void BuildFourByteDecoding(UConverter* decoder, UConverter* encoder);
    void BuildEncoding(UConverter* encoder);
    void BuildCompactPairs();
    void BuildCompactBmp();
    void BuildThreeByteRows();

    std::string converter_name_;
    std::array<DecodedChar, 256> single_{};
    std::array<std::uint8_t, 256> lead_slot_{};
    std::vector<DecodedChar> pairs_;
    std::vector<std::uint32_t> compact_pairs_;
    std::vector<EncodedChar> bmp_;
    std::vector<std::uint16_t> compact_bmp_;
    std::vector<std::uint16_t> three_byte_rows_;
    // Sorted by code point; every other supplementary code point encodes as unmapped_.
    std::vector<std::pair<char32_t, EncodedChar>> supplementary_;
    EncodedChar unmapped_;
    bool ascii_is_identity_ = false;

    // GB18030's four-byte sequences by their number, 81 30 81 30 being 0 and FE 39 FE 39
    // the last: runs of numbers that decode to consecutive code points, each up to the next
    // run's first number, sorted; a run of kNoCodePoint is undecodable. Supplementary code
    // points are numbered in order from supplementary_first_ on. run_at_block_[n >> 8] is
    // the run that holds the number n & ~0xFF, for n below supplementary_first_: a look-up
    // steps over a run or two from there instead of searching them all.
    struct FourByteRun {
        std::uint32_t first_number;
        char32_t first_code_point;
    };
    static constexpr char32_t kNoCodePoint = 0xFFFFFFFF;
    bool four_byte_ = false;
    std::vector<FourByteRun> four_byte_runs_;
    std::vector<std::uint16_t> run_at_block_;
    std::uint32_t supplementary_first_ = 0;
};

}  // namespace quorvex
