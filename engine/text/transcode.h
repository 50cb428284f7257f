#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Encodes a text exactly, or reports the first character the target cannot hold.
struct StrictEncoding {
    std::string bytes;
    bool complete = true;
    char32_t first_unencodable = 0;
};
StrictEncoding EncodeExactly(std::u16string_view text, const std::string& to_converter);

// Decodes a text exactly; empty when it holds bytes the encoding does not define.
std::optional<std::u16string> DecodeExactly(std::string_view bytes,
                                            const std::string& from_converter);

// UTF-16 to UTF-8, with unpaired surrogates as U+FFFD; for messages.
std::string Utf8FromUtf16(std::u16string_view utf16);
// One character in UTF-8 (a surrogate as U+FFFD); for messages.
std::string Utf8FromCodePoint(char32_t code_point);

}  // namespace quorvex
