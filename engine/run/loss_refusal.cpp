/*
 * Words the reason for refusing an export that would lose text. The kind of the first loss leads,
 * since the line number belongs to it; the other kind follows after a semicolon only when its
 * count is not zero.
 */
#include "run/loss_refusal.h"

#include "text/code_page.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string CharacterText(char32_t character) {
    std::u16string units;
    if (character > 0xFFFF) {
        // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset of a surrogate pair in
        // the same step. For U+1F600 the shift gives 0x7D, so the units are 0xD83D and 0xDE00.
        units += static_cast<char16_t>(0xD7C0 + (character >> 10));
        units += static_cast<char16_t>(0xDC00 | (character & 0x3FF));
    } else {
        units += static_cast<char16_t>(character);
    }
    return Utf8FromUtf16(units);
}

std::string Unrepresentable(std::uint64_t count, const CodePage& ansi) {
    return Counted(count, "character has", "characters have") + " no equivalent in " + ansi.Label();
}

std::string Undecodable(std::uint64_t count, const Encoding& source) {
    return Counted(count, "byte sequence is", "byte sequences are") + " not valid " +
           source.Label();
}

}  // namespace

std::string LossRefusalReason(const ConversionLosses& losses,
                              const ContentExporter::LossPlace& first, const Encoding& source,
                              const CodePage& ansi) {
    const std::string line = ", the first at line " + std::to_string(first.line);
    if (first.loss.undecodable) {
        std::string reason = Undecodable(losses.undecodable, source) + line;
        if (losses.Unrepresentable() > 0) {
            reason += "; " + Unrepresentable(losses.Unrepresentable(), ansi);
        }
        return reason;
    }
    std::string reason = Unrepresentable(losses.Unrepresentable(), ansi) + line + ": \"" +
                         CharacterText(first.loss.character) + "\"";
    if (losses.undecodable > 0) {
        // No line is given here, as only the place of the first loss is passed in.
        reason += "; " + Undecodable(losses.undecodable, source);
    }
    return reason;
}

}  // namespace quorvex
