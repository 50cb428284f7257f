#include "text/code_page_tables.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/stream_errors.h"
#include "text/converter_handle.h"

namespace quorvex {
namespace {

constexpr UChar kReplacement = 0xFFFD;

// GB18030's four-byte sequences, numbered: each byte's place times the ways the bytes after
// it can go (126 lead bytes, 10 digits), in the order of the bytes.
constexpr std::uint32_t kFourByteNumbers = 126 * 10 * 126 * 10;

bool IsFourByteDigit(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x39;
}

std::uint32_t FourByteNumber(const unsigned char* p) {
    return ((static_cast<std::uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) *
               10 +
           (p[3] - 0x30);
}

// The number of the four bytes ICU writes for a code point; throws where it writes others.
std::uint32_t FourByteNumberOf(UConverter* encoder, UChar32 code_point) {
    UChar units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, code_point);
    char bytes[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(encoder);
    const int32_t written = ucnv_fromUChars(encoder, bytes, sizeof bytes, units, length, &status);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (U_FAILURE(status) || written != 4 || !IsFourByteDigit(p[1]) || !IsFourByteDigit(p[3])) {
        throw EEncodingError("GB18030 does not write a supplementary character in four bytes");
    }
    return FourByteNumber(p);
}

// What ICU's decoder reported while decoding one byte sequence.
struct DecodeProbe {
    int reports = 0;
    int first_length = 0;  // bytes ICU took as the first bad sequence
};

// Writes U+FFFD as the export conversion does, and notes how many bytes ICU held bad.
void ReplaceAndRecord(const void* context, UConverterToUnicodeArgs* args, const char*,
                      int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    // Reset and close notices arrive here too and must leave the probe alone. DecodeWhole resets
    // the decoder before each sequence, which would otherwise count as a report, and the decoder
    // is closed after BuildDecoding has returned, when the probe that context points to no longer
    // exists.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    auto* probe = static_cast<DecodeProbe*>(const_cast<void*>(context));
    // Only the first bad sequence's length is kept, because DecodePair asks whether the lead byte
    // was rejected alone; later reports just raise the count.
    if (probe->reports++ == 0) {
        probe->first_length = length;
    }
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

struct Decoded {
    UChar units[8];
    int32_t length = 0;
};

// Converts one sequence from a fresh state. The flush argument is true, so a lead byte with
// nothing after it is reported as bad instead of being held for a next call. Eight units are more
// than a table entry can hold, as each takes at least one UTF-8 byte.
Decoded DecodeWhole(UConverter* decoder, const char* bytes, int32_t size) {
    Decoded decoded;
    ucnv_resetToUnicode(decoder);
    UChar* target = decoded.units;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(decoder, &target, decoded.units + 8, &bytes, bytes + size, nullptr, true,
                   &status);
    decoded.length = static_cast<int32_t>(target - decoded.units);
    return decoded;
}

// Throws for output that is empty, has an unpaired surrogate or needs more than five UTF-8 bytes,
// so an entry is never cut short. U+00CA U+0304 makes 2 + 2 = 4 bytes and fits; two characters of
// three bytes each make 6 and throw.
DecodedChar MakeDecoded(const UChar* units, int32_t length, int consumed, bool undecodable) {
    DecodedChar decoded{};
    char utf8[16];
    int32_t utf8_length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &utf8_length, units, length, &status);
    if (U_FAILURE(status) || utf8_length < 1 ||
        utf8_length > static_cast<int32_t>(sizeof decoded.utf8)) {
        throw EEncodingError("A character of the code page decodes to more than one table entry");
    }
    std::copy_n(utf8, utf8_length, decoded.utf8);
    decoded.length = static_cast<std::uint8_t>(utf8_length);
    decoded.consumed = static_cast<std::uint8_t>(consumed);
    decoded.undecodable = undecodable ? 1 : 0;
    return decoded;
}

DecodedChar ReplacementFor(int consumed) {
    return MakeDecoded(&kReplacement, 1, consumed, true);
}

// Decodes a byte sequence on its own, to the end of the content.
DecodedChar DecodeAlone(UConverter* decoder, DecodeProbe& probe, const char* bytes, int32_t size) {
    // Counts from an earlier sequence must not leak in. The reports decide the outcome, not the
    // text, so a byte properly mapped to U+FFFD would still count as decodable.
    probe = {};
    Decoded decoded = DecodeWhole(decoder, bytes, size);
    if (probe.reports > 0) {
        return ReplacementFor(size);
    }
    return MakeDecoded(decoded.units, decoded.length, size, false);
}

// A lead byte and the byte after it: either one character (or one undefined pair), or an
// illegal lead byte alone, after which ICU reads the second byte afresh.
DecodedChar DecodePair(UConverter* decoder, DecodeProbe& probe, std::uint8_t lead,
                       std::uint8_t trail) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    probe = {};
    Decoded decoded = DecodeWhole(decoder, bytes, 2);
    if (probe.reports > 0) {
        // A first length of 1 means ICU rejected the lead byte alone. The entry then takes 1 byte,
        // and reading goes on at the trail byte as the start of something new; otherwise both
        // bytes are used up.
        return ReplacementFor(probe.first_length == 1 ? 1 : 2);
    }
    return MakeDecoded(decoded.units, decoded.length, 2, false);
}

// Decodes every pair of one lead byte in one call, "L 00 L 01 ... L FF", and tells each
// pair's share of the output by ICU's offsets. False where that does not tell it plainly:
// a trail byte read afresh that takes the next lead byte as its own trail, or a U+FFFD
// that ICU's decoder did not report. The caller then decodes that lead's pairs one by one.
// In GB18030 a digit after a lead byte begins a four-byte sequence, which would take the
// next pair into it: a space stands in for the digits, whose entries the caller sets.
bool DecodeLeadInBulk(UConverter* decoder, DecodeProbe& probe, std::uint8_t lead, bool four_byte,
                      DecodedChar* row) {
    char bytes[512];
    for (int trail = 0; trail < 256; ++trail) {
        bytes[2 * trail] = static_cast<char>(lead);
        const bool digit = four_byte && IsFourByteDigit(static_cast<unsigned char>(trail));
        bytes[2 * trail + 1] = static_cast<char>(digit ? ' ' : trail);
    }
    UChar units[4 * 512];
    int32_t offsets[4 * 512];
    probe = {};
    ucnv_resetToUnicode(decoder);
    const char* source = bytes;
    UChar* target = units;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(decoder, &target, units + std::size(units), &source, bytes + sizeof bytes,
                   offsets, true, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    const auto count = static_cast<int32_t>(target - units);
    int replacements = 0;
    int32_t i = 0;
    for (int32_t trail = 0; trail < 256; ++trail) {
        const int32_t start = i;
        while (i < count && offsets[i] == 2 * trail) {
            ++i;
        }
        const int32_t length = i - start;
        const bool replaced = length == 1 && units[start] == kReplacement;
        const bool trail_read_afresh = i < count && offsets[i] == 2 * trail + 1;
        while (i < count && offsets[i] == 2 * trail + 1) {
            replacements += units[i] == kReplacement;
            ++i;
        }
        if (length == 0 || (trail_read_afresh && !replaced)) {
            return false;
        }
        replacements += replaced;
        row[trail] = replaced ? ReplacementFor(trail_read_afresh ? 1 : 2)
                              : MakeDecoded(units + start, length, 2, false);
    }
    return i == count && replacements == probe.reports;
}

ConverterHandle OpenTableSource(const std::string& name, bool four_byte) {
    ConverterHandle converter = TryOpenConverter(name);
    if (!converter) {
        throw EEncodingError("Cannot open the converter \"" + name + "\"");
    }
    const UConverterType type = ucnv_getType(converter.get());
    const bool byte_based = type == UCNV_SBCS || type == UCNV_DBCS || type == UCNV_MBCS ||
                            type == UCNV_LATIN_1 || type == UCNV_US_ASCII;
    if (!byte_based || ucnv_getMinCharSize(converter.get()) != 1 ||
        ucnv_getMaxCharSize(converter.get()) > (four_byte ? 4 : 2)) {
        throw EEncodingError("\"" + name + "\" is not a code page of one- and two-byte characters");
    }
    return converter;
}

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};
using SetHandle = std::unique_ptr<USet, SetCloser>;

// Collects the code points the converter can encode. The caller picks whether fallback mappings
// count, and BuildEncoding uses both sets to tell exact mappings from best fits.
SetHandle MappedSet(UConverter* encoder, UConverterUnicodeSet which) {
    SetHandle set(uset_openEmpty());
    UErrorCode status = U_ZERO_ERROR;
    ucnv_getUnicodeSet(encoder, set.get(), which, &status);
    if (U_FAILURE(status)) {
        throw EEncodingError(std::string("Cannot list the mappings of a code page: ") +
                             u_errorName(status));
    }
    return set;
}

// Encodes code_point_at(0) to code_point_at(count - 1) in blocks of one ICU call each, and
// adds to entry_at(i) the bytes ICU's offsets say code point i became. Blocks on the stack
// keep the build clear of large fresh allocations, whose page faults would cost more.
template <class CodePointAt, class EntryAt>
void EncodeEach(UConverter* encoder, std::size_t count, std::uint8_t longest,
                CodePointAt code_point_at, EntryAt entry_at) {
    constexpr std::size_t kBlock = 1024;
    UChar units[2 * kBlock];
    std::uint16_t owner[2 * kBlock];  // which code point of the block each unit is of
    char bytes[4 * kBlock];
    int32_t offsets[4 * kBlock];
    for (std::size_t first = 0; first < count; first += kBlock) {
        const std::size_t block = std::min(kBlock, count - first);
        int32_t length = 0;
        for (std::size_t i = 0; i < block; ++i) {
            const UChar32 code_point = code_point_at(first + i);
            entry_at(first + i).length = 0;
            UChar pair[2] = {static_cast<UChar>(code_point), 0};
            int32_t unit_count = 1;
            if (code_point >= 0x10000) {
                pair[0] = U16_LEAD(code_point);
                pair[1] = U16_TRAIL(code_point);
                unit_count = 2;
            }
            for (int32_t unit = 0; unit < unit_count; ++unit) {
                owner[length] = static_cast<std::uint16_t>(i);
                units[length++] = pair[unit];
            }
        }
        ucnv_resetFromUnicode(encoder);
        const UChar* source = units;
        char* target = bytes;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(encoder, &target, bytes + sizeof bytes, &source, units + length, offsets,
                         true, &status);
        if (U_FAILURE(status)) {
            throw EEncodingError(std::string("Cannot tabulate the code page: ") +
                                 u_errorName(status));
        }
        for (int32_t i = 0; i < static_cast<int32_t>(target - bytes); ++i) {
            if (offsets[i] < 0 || offsets[i] >= length) {
                throw EEncodingError("The code page writes bytes of no character");
            }
            EncodedChar& entry = entry_at(first + owner[offsets[i]]);
            if (entry.length == longest) {
                throw EEncodingError(
                    "The code page writes a character in more bytes than its longest");
            }
            entry.bytes[entry.length++] = bytes[i];
        }
    }
}

// Marks the code points of a set's ranges, within [first, last], as `kind`.
template <class Mark>
void ForEachRange(const USet* set, UChar32 first, UChar32 last, Mark mark) {
    // Ranges come in ascending order, which BuildEncoding relies on for supplementary_. Clipping
    // is done per range: U+FFF0 to U+10010 with a window from 0x10000 calls mark for U+10000 to
    // U+10010, and a range outside the window gives no call.
    const int32_t ranges = uset_getRangeCount(set);
    for (int32_t range = 0; range < ranges; ++range) {
        UChar32 start = 0;
        UChar32 end = 0;
        UErrorCode status = U_ZERO_ERROR;
        uset_getItem(set, range, &start, &end, nullptr, 0, &status);
        for (UChar32 code_point = std::max(start, first); code_point <= std::min(end, last);
             ++code_point) {
            mark(code_point);
        }
    }
}

// The wider set holds the round-trip mappings too, so the narrower one has to be asked first.
EncodedKind KindOf(const USet* round_trip, const USet* with_fallbacks, UChar32 code_point) {
    if (uset_contains(round_trip, code_point)) {
        return EncodedKind::Exact;
    }
    return uset_contains(with_fallbacks, code_point) ? EncodedKind::BestFit
                                                     : EncodedKind::Substituted;
}

}  // namespace

CodePageTables::CodePageTables(const std::string& converter_name, const LeadByteSet& lead_bytes,
                               bool four_byte)
    : converter_name_(converter_name), four_byte_(four_byte) {
    ConverterHandle decoder = OpenTableSource(converter_name, four_byte);
    ConverterHandle encoder = OpenTableSource(converter_name, four_byte);
    BuildDecoding(decoder.get(), lead_bytes);
    BuildCompactPairs();
    BuildEncoding(encoder.get());
    if (four_byte_) {
        BuildFourByteDecoding(decoder.get(), encoder.get());
    }
    BuildCompactBmp();
    BuildThreeByteRows();
}

void CodePageTables::BuildDecoding(UConverter* decoder, const LeadByteSet& lead) {
    DecodeProbe probe;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder, ReplaceAndRecord, &probe, nullptr, nullptr, &status);

    std::uint8_t leads = 0;
    for (int byte = 0; byte < 256; ++byte) {
        lead_slot_[byte] = lead[byte] ? leads++ : kNotLead;
    }
    pairs_.resize(static_cast<std::size_t>(leads) * 256);
    for (int byte = 0; byte < 256; ++byte) {
        const char single = static_cast<char>(byte);
        single_[byte] = DecodeAlone(decoder, probe, &single, 1);
        if (!lead[byte]) {
            continue;
        }
        DecodedChar* row = &pairs_[static_cast<std::size_t>(lead_slot_[byte]) * 256];
        if (!DecodeLeadInBulk(decoder, probe, static_cast<std::uint8_t>(byte), four_byte_, row)) {
            for (int trail = 0; trail < 256; ++trail) {
                row[trail] = DecodePair(decoder, probe, static_cast<std::uint8_t>(byte),
                                        static_cast<std::uint8_t>(trail));
            }
        }
        if (four_byte_) {
            for (int digit = 0x30; digit <= 0x39; ++digit) {
                row[digit] = ReplacementFor(1);
                row[digit].consumed = kFourByteEntry;
            }
        }
    }
}

void CodePageTables::BuildFourByteDecoding(UConverter* decoder, UConverter* encoder) {
    supplementary_first_ = FourByteNumberOf(encoder, 0x10000);
    if (FourByteNumberOf(encoder, 0x10FFFF) != supplementary_first_ + 0xFFFFF ||
        supplementary_first_ + 0x100000 > kFourByteNumbers) {
        throw EEncodingError("GB18030 does not number the supplementary characters in order");
    }
    // The BMP's sequences, up to the last one the encoder writes, decoded in blocks by ICU;
    // an undecodable one is skipped, so that it leaves no output of its own. A run is begun
    // wherever a sequence does not decode to the code point after the last one's. Those
    // after, up to the supplementary ones, decode to nothing (the tests hold every
    // sequence to ICU's decoder).
    std::uint32_t bmp_end = 0;
    for (const EncodedChar& entry : bmp_) {
        if (entry.length == 4) {
            bmp_end = std::max(
                bmp_end, FourByteNumber(reinterpret_cast<const unsigned char*>(entry.bytes)) + 1);
        }
    }
    if (bmp_end > supplementary_first_) {
        throw EEncodingError("GB18030 writes a BMP character after the supplementary ones");
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    constexpr std::uint32_t kBlock = 4096;
    char bytes[4 * kBlock];
    UChar units[2 * kBlock];
    int32_t offsets[2 * kBlock];
    four_byte_runs_.clear();
    char32_t expected = kNoCodePoint;
    const auto note = [&](std::uint32_t number, char32_t code_point) {
        if (four_byte_runs_.empty() || code_point != expected) {
            four_byte_runs_.push_back({number, code_point});
        }
        expected = code_point == kNoCodePoint ? kNoCodePoint : code_point + 1;
    };
    for (std::uint32_t first = 0; first < bmp_end; first += kBlock) {
        const std::uint32_t count = std::min(kBlock, bmp_end - first);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::memcpy(bytes + 4 * i, FourByteChar(first + i).bytes, 4);
        }
        ucnv_resetToUnicode(decoder);
        const char* source = bytes;
        UChar* target = units;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(decoder, &target, units + std::size(units), &source, bytes + 4 * count,
                       offsets, true, &status);
        if (U_FAILURE(status)) {
            throw EEncodingError(std::string("Cannot tabulate GB18030: ") + u_errorName(status));
        }
        const auto length = static_cast<int32_t>(target - units);
        int32_t unit = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            char32_t code_point = kNoCodePoint;
            if (unit < length && offsets[unit] == static_cast<int32_t>(4 * i)) {
                U16_NEXT(units, unit, length, code_point);
            }
            if (unit < length && offsets[unit] <= static_cast<int32_t>(4 * i)) {
                throw EEncodingError("A GB18030 sequence decodes to more than one character");
            }
            note(first + i, code_point);
        }
        if (unit != length) {
            throw EEncodingError("GB18030 decodes part of a four-byte sequence on its own");
        }
    }
    note(bmp_end, kNoCodePoint);
    four_byte_runs_.push_back({supplementary_first_, 0x10000});
    if (supplementary_first_ + 0x100000 < kFourByteNumbers) {
        four_byte_runs_.push_back({supplementary_first_ + 0x100000, kNoCodePoint});
    }
    four_byte_runs_.shrink_to_fit();
    if (four_byte_runs_.size() > 0xFFFF) {
        throw EEncodingError("GB18030's four-byte sequences make too many runs");
    }
    run_at_block_.assign((supplementary_first_ + 0xFF) >> 8, 0);
    std::size_t run = 0;
    for (std::size_t block = 0; block < run_at_block_.size(); ++block) {
        while (run + 1 < four_byte_runs_.size() &&
               four_byte_runs_[run + 1].first_number <= block << 8) {
            ++run;
        }
        run_at_block_[block] = static_cast<std::uint16_t>(run);
    }
}

FourByteDecoded CodePageTables::DecodeFourByte(const unsigned char* p, std::size_t available,
                                               bool last) const {
    const auto cut_off = [last](std::size_t have) {
        return last ? FourByteDecoded{kReplacement, static_cast<std::uint8_t>(have), true}
                    : FourByteDecoded{};
    };
    constexpr FourByteDecoded kLeadAlone{kReplacement, 1, true};
    if (available < 3) {
        return cut_off(available);
    }
    if (!IsLead(p[2])) {
        return kLeadAlone;
    }
    if (available < 4) {
        return cut_off(3);
    }
    if (!IsFourByteDigit(p[3])) {
        return kLeadAlone;
    }
    const std::uint32_t number = FourByteNumber(p);
    if (number >= supplementary_first_) {
        const std::uint32_t offset = number - supplementary_first_;
        return offset < 0x100000 ? FourByteDecoded{0x10000 + offset, 4, false}
                                 : FourByteDecoded{kReplacement, 4, true};
    }
    const FourByteRun* run = &four_byte_runs_[run_at_block_[number >> 8]];
    while (run[1].first_number <= number) {
        ++run;  // the supplementary run ends the walk
    }
    if (run->first_code_point == kNoCodePoint) {
        return {kReplacement, 4, true};
    }
    return {run->first_code_point + (number - run->first_number), 4, false};
}

// Packs all pairs or none: one pair longer than three bytes leaves compact_pairs_ empty, so
// CompactPairRows() returns null and callers have to use the full rows.
void CodePageTables::BuildCompactPairs() {
    std::vector<std::uint32_t> compact(pairs_.size());
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const DecodedChar& pair = pairs_[i];
        if (pair.length > 3) {
            return;
        }
        std::uint32_t entry = 0;
        for (std::size_t byte = 0; byte < pair.length; ++byte) {
            // The inner cast keeps a negative char from spreading its sign over the higher bytes.
            // U+4E00 is E4 B8 80 with length 3 and becomes 0x0380B8E4.
            entry |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(pair.utf8[byte]))
                     << (8 * byte);
        }
        entry |= static_cast<std::uint32_t>(pair.length) << 24;
        // The flag sits just above the two length bits, so both can be read from one entry: an
        // undefined pair, EF BF BD, becomes 0x07BDBFEF.
        if (pair.undecodable != 0 || pair.consumed != 2) {
            entry |= kCompactRare;
        }
        compact[i] = entry;
    }
    compact_pairs_ = std::move(compact);
}

void CodePageTables::BuildCompactBmp() {
    if (pairs_.empty()) {
        return;
    }
    compact_bmp_.assign(bmp_.size(), 0);
    for (std::size_t code_point = 0; code_point < bmp_.size(); ++code_point) {
        const EncodedChar& entry = bmp_[code_point];
        if (entry.kind == EncodedKind::Exact && entry.length == 2) {
            compact_bmp_[code_point] =
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(entry.bytes[0]) |
                                           static_cast<std::uint8_t>(entry.bytes[1]) << 8);
        }
    }
    // No decoder hands on a surrogate; the three-byte rows lead here what is no character.
    std::fill(compact_bmp_.begin() + 0xD800, compact_bmp_.begin() + 0xE000, 0);
}

void CodePageTables::BuildThreeByteRows() {
    if (compact_bmp_.empty()) {
        return;
    }
    constexpr std::uint16_t kNoCharacter = 0xD800;
    three_byte_rows_.assign(kThreeByteRowsLast - kThreeByteRowsFirst + 1, kNoCharacter);
    for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) {
        // E0 80-9F would be overlong forms.
        for (unsigned second = lead == 0xE0 ? 0xA0 : 0x80; second <= 0xBF; ++second) {
            three_byte_rows_[(second << 8 | lead) - kThreeByteRowsFirst] =
                static_cast<std::uint16_t>((lead & 0x0F) << 12 | (second & 0x3F) << 6);
        }
    }
}

void CodePageTables::BuildEncoding(UConverter* encoder) {
    ucnv_setFallback(encoder, true);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(encoder, "?", 1, &status);
    const SetHandle round_trip = MappedSet(encoder, UCNV_ROUNDTRIP_SET);
    const SetHandle with_fallbacks = MappedSet(encoder, UCNV_ROUNDTRIP_AND_FALLBACK_SET);

    // The whole BMP but the surrogates, which a decoder never passes on unpaired.
    constexpr std::size_t kSurrogates = 0x800;
    const auto bmp_code_point = [](std::size_t i) {
        return static_cast<UChar32>(i < 0xD800 ? i : i + kSurrogates);
    };
    const std::uint8_t longest = four_byte_ ? 4 : 2;
    bmp_.assign(0x10000, EncodedChar{});
    EncodeEach(encoder, bmp_.size() - kSurrogates, longest, bmp_code_point,
               [&](std::size_t i) -> EncodedChar& { return bmp_[bmp_code_point(i)]; });
    for (EncodedChar& entry : bmp_) {
        entry.kind = EncodedKind::Substituted;
    }
    ForEachRange(with_fallbacks.get(), 0, 0xFFFF,
                 [&](UChar32 code_point) { bmp_[code_point].kind = EncodedKind::BestFit; });
    ForEachRange(round_trip.get(), 0, 0xFFFF,
                 [&](UChar32 code_point) { bmp_[code_point].kind = EncodedKind::Exact; });
    // Surrogates never reach the table; give them U+FFFD's entry all the same.
    std::fill(bmp_.begin() + 0xD800, bmp_.begin() + 0xE000, bmp_[0xFFFD]);

    ascii_is_identity_ = true;
    for (std::uint8_t byte = 0; byte < 0x80; ++byte) {
        const DecodedChar& decoded = single_[byte];
        const EncodedChar& back = bmp_[byte];
        ascii_is_identity_ = ascii_is_identity_ && !IsLead(byte) && !decoded.undecodable &&
                             decoded.length == 1 && decoded.utf8[0] == static_cast<char>(byte) &&
                             back.length == 1 && back.bytes[0] == static_cast<char>(byte) &&
                             back.kind == EncodedKind::Exact;
    }

    // GB18030 writes every supplementary character in four bytes, in order
    // (BuildFourByteDecoding checks it), so they are reckoned instead of listed.
    supplementary_.clear();
    if (four_byte_) {
        return;
    }
    // Of the supplementary planes only the characters with a mapping, the default-ignorable
    // ones (which the substitution drops) and one that is neither, for all the others.
    SetHandle special(uset_openEmpty());
    status = U_ZERO_ERROR;
    uset_applyIntPropertyValue(special.get(), UCHAR_DEFAULT_IGNORABLE_CODE_POINT, 1, &status);
    uset_addAll(special.get(), with_fallbacks.get());
    std::vector<UChar32> code_points;
    ForEachRange(special.get(), 0x10000, 0x10FFFF,
                 [&](UChar32 code_point) { code_points.push_back(code_point); });
    UChar32 ordinary = 0x10000;
    while (uset_contains(special.get(), ordinary)) {
        ++ordinary;
    }
    code_points.push_back(ordinary);
    std::vector<EncodedChar> encoded(code_points.size());
    EncodeEach(
        encoder, code_points.size(), longest, [&](std::size_t i) { return code_points[i]; },
        [&](std::size_t i) -> EncodedChar& { return encoded[i]; });
    for (std::size_t i = 0; i < code_points.size(); ++i) {
        encoded[i].kind = KindOf(round_trip.get(), with_fallbacks.get(), code_points[i]);
        if (i + 1 < code_points.size()) {
            supplementary_.emplace_back(static_cast<char32_t>(code_points[i]), encoded[i]);
        }
    }
    unmapped_ = encoded.back();
}

EncodedChar CodePageTables::EncodeSupplementary(char32_t code_point) const {
    if (four_byte_) {
        return FourByteChar(supplementary_first_ + (code_point - 0x10000));
    }
    auto found = std::lower_bound(supplementary_.begin(), supplementary_.end(), code_point,
                                  [](const std::pair<char32_t, EncodedChar>& entry, char32_t key) {
                                      return entry.first < key;
                                  });
    if (found != supplementary_.end() && found->first == code_point) {
        return found->second;
    }
    return unmapped_;
}

}  // namespace quorvex
