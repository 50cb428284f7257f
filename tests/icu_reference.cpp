/*
 * Converts a byte string from one named ICU converter to another, with UTF-16 as the pivot. A
 * decoder and an encoder are opened and given their substitution settings, then ucnv_convertEx
 * runs in a loop that doubles the output whenever it is full. An unknown converter name or an ICU
 * failure throws std::runtime_error. The UTF-16 helper takes the same path with UTF-16LE as target
 * and pairs the bytes into code units.
 */
#include "icu_reference.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <stdexcept>
#include <vector>

#include "text/converter_handle.h"

namespace quorvex {
namespace {

ConverterHandle OpenConverter(const std::string& name) {
    ConverterHandle converter = TryOpenConverter(name);
    if (!converter) {
        throw std::runtime_error("no converter " + name);
    }
    return converter;
}

// ICU's own substitute for an unassigned single byte is U+001A; the export conversion
// writes the replacement character instead.
void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status) {
    // The reasons past UCNV_IRREGULAR are reset, close and clone notices with no bad input behind
    // them, so nothing may be written.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    // ICU calls in with the error already set, and the write below does nothing while status holds
    // a failure, so it is cleared first.
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

ConverterHandle OpenDecoder(const std::string& name) {
    ConverterHandle decoder = OpenConverter(name);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr,
                        &status);
    return decoder;
}

ConverterHandle OpenLenientEncoder(const std::string& name) {
    ConverterHandle encoder = OpenConverter(name);
    ucnv_setFallback(encoder.get(), true);
    // A lone "?" byte is no whole unit in UTF-16 or UTF-32, so the "UTF-" targets keep their own
    // substitute.
    if (name.rfind("UTF-", 0) != 0) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(encoder.get(), "?", 1, &status);
    }
    return encoder;
}

}  // namespace

std::string IcuConvert(std::string_view bytes, const std::string& from_converter,
                       const std::string& to_converter) {
    if (bytes.empty()) {
        return {};
    }
    ConverterHandle decoder = OpenDecoder(from_converter);
    ConverterHandle encoder = OpenLenientEncoder(to_converter);
    std::string out(bytes.size() * 2 + 16, '\0');
    std::vector<UChar> pivot(64 * 1024);
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    const char* source = bytes.data();
    const char* source_end = source + bytes.size();
    std::size_t written = 0;
    // Only the first call may reset the converters: a later reset would drop units still waiting
    // in the pivot.
    bool first_call = true;
    for (;;) {
        // Taken anew each round, since the resize may have moved the buffer.
        char* target = out.data() + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(encoder.get(), decoder.get(), &target, out.data() + out.size(), &source,
                       source_end, pivot.data(), &pivot_source, &pivot_target,
                       pivot.data() + pivot.size(), first_call, true, &status);
        first_call = false;
        written = static_cast<std::size_t>(target - out.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("ICU conversion failed: ") + u_errorName(status));
        }
        break;
    }
    out.resize(written);
    return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    const std::string bytes = IcuConvert(utf8, "UTF-8", "UTF-16LE");
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: AC 20 gives 0x20AC. Without the unsigned casts a byte from
        // 0x80 up would sign-extend and spoil the other half.
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

}  // namespace quorvex
