/*
 * Rewrites arbitrary bytes so that a terminal displays them without acting on them. Both public
 * functions share one left-to-right pass in which the first matching case decides what a byte, or
 * a short sequence, becomes; they differ in how tabs and backslashes fare. Sequences are matched
 * byte by byte, so the input need not be well-formed UTF-8.
 */
#include "base/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace quorvex {
namespace {

// A bidirectional formatting character's UTF-8 length at `at`, or 0.
std::size_t BidiControlAt(std::string_view text, std::size_t at, char32_t& code_point) {
    // An index past the end reads as 0, which fits neither a lead nor a continuation byte, so a
    // sequence cut off by the end never matches.
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    if (byte(0) == 0xD8 && byte(1) == 0x9C) {
        code_point = 0x061C;
        return 2;
    }
    if (byte(0) != 0xE2) {
        return 0;
    }
    const char32_t value = 0x2000 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    const bool continuation = (byte(1) & 0xC0u) == 0x80 && (byte(2) & 0xC0u) == 0x80;
    const bool bidi = value == 0x200E || value == 0x200F || (value >= 0x202A && value <= 0x202E) ||
                      (value >= 0x2066 && value <= 0x2069);
    // The masks above discard the top bits, so E2 00 0E would also give 0x200E; the continuation
    // test rejects it, while E2 80 AE passes as 0x202E.
    if (!continuation || (byte(1) & 0xF0u) != 0x80 || !bidi) {
        return 0;
    }
    code_point = value;
    return 3;
}

void AppendHex(std::string& out, const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

std::string Shown(std::string_view name, bool escape_backslash, bool keep_tabs) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        char32_t code_point = 0;
        if (byte == '\t' && keep_tabs) {
            shown += '\t';
        } else if (byte == '\n' || byte == '\t') {
            shown += byte == '\n' ? "\\n" : "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHex(shown, "\\x%02x", byte);
        } else if (byte == '\\' && escape_backslash) {
            shown += "\\\\";
        } else if (byte == 0xC2 && at + 1 < name.size() &&
                   static_cast<unsigned char>(name[at + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[at + 1]) <= 0x9F) {
            AppendHex(shown, "\\u%04x", static_cast<unsigned char>(name[at + 1]));
            at += 2;
            continue;
        } else if (const std::size_t length = BidiControlAt(name, at, code_point)) {
            AppendHex(shown, "\\u%04x", static_cast<unsigned>(code_point));
            at += length;
            continue;
        } else {
            shown += static_cast<char>(byte);
        }
        ++at;
    }
    return shown;
}

}  // namespace

std::string ShownName(std::string_view name, bool escape_backslash) {
    return Shown(name, escape_backslash, false);
}

std::string ShownLine(std::string_view line) {
    return Shown(line, false, true);
}

}  // namespace quorvex
