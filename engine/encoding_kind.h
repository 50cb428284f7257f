#pragma once

#include <cstdint>
#include <string_view>

namespace quorvex {

// What the byte-order-mark test found at the start of a file.
enum EncodingKind : std::uint8_t {
    ekAnsi = 0,     // no recognised mark: bytes in the ANSI code page
    ekUtf16LE = 1,  // FF FE
    ekUtf8 = 2,     // EF BB BF
};

// The item index of the export-format choice.
enum class ExportFormat : std::uint8_t {
    Keep = 0,  // "原有格式"
    Ansi = 1,  // "全部导出GBK"
    Utf8 = 2,  // "全部导出UTF-8"
};

std::string_view EncodingKindName(EncodingKind kind);

}  // namespace quorvex
