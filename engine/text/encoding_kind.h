#pragma once

#include <cstdint>
#include <string_view>

namespace quorvex {

// What the byte-order-mark test found at the start of a file.
enum EncodingKind : std::uint8_t {
    ekAnsi = 0,     // no recognised mark: bytes in the ANSI code page
    ekUtf16LE = 1,  // FF FE
    ekUtf8 = 2,     // EF BB BF, or no mark and well-formed UTF-8 that is not plain ASCII
};

// How a file without a byte-order mark is read.
enum class UnmarkedText : std::uint8_t {
    // Well-formed UTF-8 holding a non-ASCII byte is UTF-8; anything else is ANSI text.
    Detect = 0,
    // Always ANSI text, as files were read before UTF-8 was recognised without a mark.
    AssumeAnsi = 1,
};

// The item index of the export-format choice.
enum class ExportFormat : std::uint8_t {
    Keep = 0,  // "原有格式"
    Ansi = 1,  // "全部导出GBK"
    Utf8 = 2,  // "全部导出UTF-8"
};

// How reports name what was read: "ansi", "utf16le", "utf8" (no mark) or "utf8-bom".
std::string_view EncodingKindName(EncodingKind kind, bool has_mark);

}  // namespace quorvex
