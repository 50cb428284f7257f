#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

class CodePage;

// What the byte-order-mark test found at the start of a file.
enum EncodingKind : std::uint8_t {
    ekAnsi = 0,     // no recognised mark: bytes in the ANSI code page
    ekUtf16LE = 1,  // FF FE
    ekUtf8 = 2,     // EF BB BF, or no mark and well-formed UTF-8 that is not plain ASCII
    ekUtf16BE = 3,  // FE FF
};

// How a file without a byte-order mark is read.
enum class UnmarkedText : std::uint8_t {
    // Well-formed UTF-8 holding a non-ASCII byte is UTF-8, unless it is valid ANSI text as
    // well and likelier read so (see ReadingScores); anything else is ANSI text.
    Detect = 0,
    // Always ANSI text, as files were read before UTF-8 was recognised without a mark.
    AssumeAnsi = 1,
    // Well-formed UTF-8 holding a non-ASCII byte is UTF-8 even where the ANSI reading is the
    // likelier (see ReadingScores); anything else is ANSI text.
    AssumeUtf8 = 2,
};

// The item index of the export-format choice.
enum class ExportFormat : std::uint8_t {
    Keep = 0,     // "原有格式"
    Ansi = 1,     // "全部导出GBK"
    Utf8 = 2,     // "全部导出UTF-8"
    Utf8Bom = 3,  // "全部导出UTF-8（带BOM）": UTF-8 with its byte-order mark
    Utf16LE = 4,  // "全部导出UTF-16LE": with its byte-order mark
    Gb18030 = 5,  // "全部导出GB18030": every Unicode character kept
};

// The byte-order mark bytes begin with: FF FE for UTF-16LE, FE FF for UTF-16BE, EF BB BF for
// UTF-8; none (kind ekAnsi, length 0) otherwise.
struct ByteOrderMark {
    EncodingKind kind = ekAnsi;
    std::size_t length = 0;
};
ByteOrderMark ByteOrderMarkAt(std::string_view start);

// Exchanges the two bytes of a 16-bit value in place.
void SwapBytes(std::uint16_t& word);

// How reports name what was read: "ansi", "utf16le", "utf16be", "utf8" (no mark) or
// "utf8-bom".
std::string_view EncodingKindName(EncodingKind kind, bool has_mark);

// The encoding of content, as it goes from the reading of a file through the replacing and
// the export to the converter: a kind and, for ANSI text, the code page (which outlives
// every Encoding that points to it).
struct Encoding {
    EncodingKind kind = ekAnsi;
    const CodePage* page = nullptr;  // set for ekAnsi only

    // How the bytes are laid out: ANSI text in code page 65001 is UTF-8.
    enum class Form : std::uint8_t { CodePage, Utf8, Utf16LE, Utf16BE };

    static Encoding Ansi(const CodePage& page) { return {ekAnsi, &page}; }
    static Encoding Utf8() { return {ekUtf8, nullptr}; }
    static Encoding Utf16LE() { return {ekUtf16LE, nullptr}; }
    static Encoding Utf16BE() { return {ekUtf16BE, nullptr}; }
    // Content the byte-order-mark test found to be of `kind`, ANSI text in `ansi`.
    static Encoding Of(EncodingKind kind, const CodePage& ansi);

    Form BytesForm() const;
    // True when content in one is byte for byte content in the other.
    bool SameBytesAs(const Encoding& other) const;
    // How messages name it: "code page 936", "UTF-8", "UTF-16LE", "UTF-16BE".
    std::string Label() const;
    // ICU's converter name, for the exact (non-substituting) conversions of short texts.
    std::string IcuName() const;
};

// True for the forms whose content is 16-bit units: replaced on whole units only, a zero unit
// where replacing stops, line breaks in units.
inline bool IsUtf16(Encoding::Form form) {
    return form == Encoding::Form::Utf16LE || form == Encoding::Form::Utf16BE;
}

// The encoding content of `source` is written in for an export format.
Encoding ExportEncoding(const Encoding& source, ExportFormat format, const CodePage& ansi);

// Whether the export of content into `target` for `format` begins with a byte-order mark:
// UTF-16LE always, so that it is recognised again; UTF-8 only when asked for.
bool ExportWritesMark(const Encoding& target, ExportFormat format);

}  // namespace quorvex
