#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "code_page.h"
#include "encoding_kind.h"

namespace quorvex {

// ICU's converter name for the encoding of content of this kind.
std::string ConverterNameFor(EncodingKind kind, const CodePage& ansi);

// Converts file content between encodings, the way a conversion on export must: bytes the
// source does not define become U+FFFD, characters the target lacks become its
// substitution character ("?") or ICU's best-fit mapping. Content never makes it fail;
// EEncodingError means ICU itself failed.
std::string ConvertContent(std::string_view bytes, const std::string& from_converter,
                           const std::string& to_converter);

// Converts content piece by piece, with the same result as ConvertContent on the whole: a
// character cut at the end of one piece is finished with the next.
class StreamTranscoder {
  public:
    StreamTranscoder(const std::string& from_converter, const std::string& to_converter);
    ~StreamTranscoder();
    StreamTranscoder(const StreamTranscoder&) = delete;
    StreamTranscoder& operator=(const StreamTranscoder&) = delete;

    // Appends the conversion of `piece` to `out`; `last` ends the content.
    void Convert(std::string_view piece, bool last, std::string& out);

  private:
    struct Converters;
    std::unique_ptr<Converters> converters_;
    std::string from_name_;
    std::string to_name_;
};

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
