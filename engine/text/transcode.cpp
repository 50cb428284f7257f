#include "text/transcode.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/stream_errors.h"
#include "text/chunk_converter.h"
#include "text/code_page_tables.h"
#include "text/converter_handle.h"

namespace quorvex {
namespace {

ConverterHandle OpenConverter(const std::string& name) {
    ConverterHandle converter = TryOpenConverter(name);
    if (!converter) {
        throw EEncodingError("Cannot open the converter \"" + name + "\"");
    }
    return converter;
}

}  // namespace

std::string ConverterNameFor(EncodingKind kind, const CodePage& ansi) {
    switch (kind) {
        case ekUtf8:
            return "UTF-8";
        case ekUtf16LE:
            return "UTF-16LE";
        case ekAnsi:
            break;
    }
    return ansi.ConverterName();
}

namespace {

bool IsUnicodeName(const std::string& name) {
    return name.rfind("UTF-", 0) == 0;
}

void CheckUnicodeName(const std::string& name) {
    if (name != "UTF-8" && name != "UTF-16LE") {
        throw EEncodingError("Cannot convert content from or to " + name);
    }
}

SourceEncoding SourceFor(const std::string& name) {
    if (!IsUnicodeName(name)) {
        return SourceEncoding::Ansi;
    }
    CheckUnicodeName(name);
    return name == "UTF-8" ? SourceEncoding::Utf8 : SourceEncoding::Utf16LE;
}

TargetEncoding TargetFor(const std::string& name) {
    if (!IsUnicodeName(name)) {
        return TargetEncoding::Ansi;
    }
    CheckUnicodeName(name);
    return name == "UTF-8" ? TargetEncoding::Utf8 : TargetEncoding::Utf16LE;
}

const CodePageTables* TablesFor(const std::string& name) {
    return IsUnicodeName(name) ? nullptr : &CodePageTables::For(name);
}

// Room for the usual case (Chinese text: two bytes of GBK or UTF-16 for three of UTF-8),
// so the output is not copied as it grows.
std::size_t LikelySize(std::size_t input, TargetEncoding to) {
    switch (to) {
        case TargetEncoding::Ansi:
            return input;
        case TargetEncoding::Utf8:
            return input + input / 2;
        case TargetEncoding::Utf16LE:
            break;
    }
    return input * 2;
}

}  // namespace

std::string EncodingLabel(EncodingKind kind, const CodePage& ansi) {
    return kind == ekAnsi ? ansi.Label() : ConverterNameFor(kind, ansi);
}

ChunkConverter ConverterBetween(const std::string& from_converter,
                                const std::string& to_converter) {
    return ChunkConverter(SourceFor(from_converter), TablesFor(from_converter),
                          TargetFor(to_converter), TablesFor(to_converter));
}

std::string ConvertContent(std::string_view bytes, const std::string& from_converter,
                           const std::string& to_converter, ConversionLosses* losses) {
    if (losses != nullptr) {
        *losses = {};
    }
    if (bytes.empty()) {
        return {};
    }
    ChunkConverter converter = ConverterBetween(from_converter, to_converter);
    std::string out;
    out.reserve(LikelySize(bytes.size(), TargetFor(to_converter)) + 16);
    converter.Convert(bytes, true, out);
    if (losses != nullptr) {
        *losses = converter.losses();
    }
    return out;
}

StrictEncoding EncodeExactly(std::u16string_view text, const std::string& to_converter) {
    StrictEncoding result;
    if (text.empty()) {
        return result;
    }
    ConverterHandle encoder = OpenConverter(to_converter);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(encoder.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());

    status = U_ZERO_ERROR;
    int32_t needed = ucnv_fromUChars(encoder.get(), nullptr, 0, source, length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        result.bytes.resize(static_cast<size_t>(needed));
        status = U_ZERO_ERROR;
        ucnv_fromUChars(encoder.get(), result.bytes.data(), needed, source, length, &status);
    }
    if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return result;
    }

    // Only on failure: find which character it was, one at a time.
    result.bytes.clear();
    result.complete = false;
    for (int32_t index = 0; index < length;) {
        int32_t start = index;
        UChar32 code_point;
        U16_NEXT(source, index, length, code_point);
        char scratch[16];
        status = U_ZERO_ERROR;
        ucnv_reset(encoder.get());
        ucnv_fromUChars(encoder.get(), scratch, sizeof scratch, source + start, index - start,
                        &status);
        if (U_FAILURE(status)) {
            result.first_unencodable = static_cast<char32_t>(code_point);
            break;
        }
    }
    return result;
}

std::optional<std::u16string> DecodeExactly(std::string_view bytes,
                                            const std::string& from_converter) {
    ConverterHandle decoder = OpenConverter(from_converter);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Every byte yields at most one UTF-16 unit pair.
    std::u16string text(bytes.size() * 2 + 1, u'\0');
    status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(decoder.get(), reinterpret_cast<UChar*>(text.data()),
                                   static_cast<int32_t>(text.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    std::string text(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const UChar*>(utf16.data()),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    text.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return text;
}

}  // namespace quorvex
