#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/chunk_converter.h"
#include "text/code_page.h"
#include "text/encoding_kind.h"

namespace quorvex {

// ICU's converter name for the encoding of content of this kind.
std::string ConverterNameFor(EncodingKind kind, const CodePage& ansi);

// How messages name the encoding of content of this kind: "code page 936", "UTF-8".
std::string EncodingLabel(EncodingKind kind, const CodePage& ansi);

// Converts file content between encodings, the way a conversion on export must: bytes the
// source does not define become U+FFFD, characters the target lacks become its
// substitution character ("?") or ICU's best-fit mapping, as ICU's converter gives them.
// Never fails on content. Either side is "UTF-8", "UTF-16LE" or a code page's converter
// name; `losses`, when given, receives what the conversion could not keep.
std::string ConvertContent(std::string_view bytes, const std::string& from_converter,
                           const std::string& to_converter, ConversionLosses* losses = nullptr);

// A converter for content handed over piece by piece, between encodings named as for
// ConvertContent, with the same result.
ChunkConverter ConverterBetween(const std::string& from_converter, const std::string& to_converter);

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

}  // namespace quorvex
