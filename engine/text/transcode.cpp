/*
 * Converts short texts in one call through ICU, in two manners. The exact functions install
 * callbacks that stop at the first fault, so nothing is substituted: encoding then names the
 * offending character, decoding returns no value. The message functions never fail on a bad
 * character but write U+FFFD for it. Each exact call on a non-empty text opens its own converter,
 * so no state passes between calls.
 */
#include "text/transcode.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/stream_errors.h"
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

StrictEncoding EncodeExactly(std::u16string_view text, const std::string& to_converter) {
    StrictEncoding result;
    if (text.empty()) {
        return result;
    }
    ConverterHandle encoder = OpenConverter(to_converter);
    UErrorCode status = U_ZERO_ERROR;
    // Without the stop callback ICU would put a substitute in place of an unencodable character
    // and report success.
    ucnv_setFromUCallBack(encoder.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());

    status = U_ZERO_ERROR;
    // A first pass with no buffer only measures: ICU reports an overflow and returns the length
    // needed, which the second pass then fills.
    int32_t needed = ucnv_fromUChars(encoder.get(), nullptr, 0, source, length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        result.bytes.resize(static_cast<size_t>(needed));
        status = U_ZERO_ERROR;
        ucnv_fromUChars(encoder.get(), result.bytes.data(), needed, source, length, &status);
    }
    // The buffer has exactly `needed` bytes, with no room for a closing NUL; ICU reports that as a
    // warning, and the bytes are whole.
    if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return result;
    }

    // Only on failure: find which character it was, one at a time.
    result.bytes.clear();
    result.complete = false;
    for (int32_t index = 0; index < length;) {
        int32_t start = index;
        UChar32 code_point;
        // Moves `index` by two units for a surrogate pair and by one otherwise, so `start` to
        // `index` is one character.
        U16_NEXT(source, index, length, code_point);
        char scratch[16];
        status = U_ZERO_ERROR;
        // Clears what a failed or earlier conversion left in the encoder, so each character is
        // judged alone.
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
    // One undefined or cut-off sequence rejects the whole text; no partial result is returned.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    // Three bytes per unit is the most UTF-8 needs: a surrogate pair reserves six and uses four,
    // and U+FFFD takes three.
    std::string text(utf16.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const UChar*>(utf16.data()),
                       static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
    text.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return text;
}

std::string Utf8FromCodePoint(char32_t code_point) {
    std::u16string units;
    // Beyond U+FFFF two units are needed: U+1F600 becomes D83D DE00, which then encodes as F0 9F
    // 98 80.
    if (code_point > 0xFFFF) {
        units += static_cast<char16_t>(U16_LEAD(code_point));
        units += static_cast<char16_t>(U16_TRAIL(code_point));
    } else {
        units += static_cast<char16_t>(code_point);
    }
    return Utf8FromUtf16(units);
}

}  // namespace quorvex
