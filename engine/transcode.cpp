/*
 * Converts content of any length through ICU in pieces, and short texts exactly. The streaming
 * side is lenient: its decoder writes U+FFFD for bad bytes and its encoder falls back to best-fit
 * mappings or a substitute, so faulty text does not end a conversion. StreamTranscoder keeps both
 * converters and the UTF-16 pivot between pieces, which lets a character straddle two of them;
 * ConvertContent drives it over a whole buffer. EncodeExactly and DecodeExactly instead stop at
 * the first fault and report it in their result, while a converter that cannot be opened throws
 * EEncodingError.
 */
#include "transcode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

#include "converter_handle.h"
#include "piece_size.h"
#include "stream_errors.h"

namespace quorvex {
namespace {

ConverterHandle OpenConverter(const std::string& name) {
    ConverterHandle converter = TryOpenConverter(name);
    if (!converter) {
        throw EEncodingError("Cannot open the converter \"" + name + "\"");
    }
    return converter;
}

// ICU's own substitute for an unassigned single byte is U+001A; the replacement
// character is what a reader of the converted file expects to see instead.
void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status) {
    // The higher reasons announce a reset, close or clone of the converter. No input is at fault
    // then, so nothing may be written.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    // The status arrives holding the error that caused the call; it had to be cleared first, or
    // ICU would ignore this write and stop the conversion.
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

ConverterHandle OpenDecoder(const std::string& name) {
    ConverterHandle decoder = OpenConverter(name);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr,
                        &status);
    return decoder;
}

// Tests only the prefix, so "UTF-8" and "UTF-16LE" match, while a name spelled without the hyphen
// does not.
bool IsUnicodeConverter(const std::string& name) {
    return name.rfind("UTF-", 0) == 0;
}

ConverterHandle OpenLenientEncoder(const std::string& name) {
    ConverterHandle encoder = OpenConverter(name);
    // Allows one-way best-fit mappings, which are tried before the substitute is written.
    ucnv_setFallback(encoder.get(), true);
    // Unicode targets keep ICU's own substitute: a one-byte "?" would be half a code unit in
    // UTF-16.
    if (!IsUnicodeConverter(name)) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(encoder.get(), "?", 1, &status);
    }
    return encoder;
}

}  // namespace

// `ansi` is consulted only when the kind is not one of the two Unicode ones.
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

// What has to survive from one piece to the next. The pivot pointers start at pivot.data(), so
// `pivot` must stay declared before them, and the vector must not be resized while they are in
// use.
struct StreamTranscoder::Converters {
    ConverterHandle decoder;
    ConverterHandle encoder;
    // Characters decoded but not yet encoded wait here between pieces.
    std::vector<UChar> pivot = std::vector<UChar>(16 * 1024);
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    // Tells ICU to reset both converters and the pivot, which may happen only at the start of the
    // content.
    bool first_call = true;
};

StreamTranscoder::StreamTranscoder(const std::string& from_converter,
                                   const std::string& to_converter)
    : converters_(new Converters{OpenDecoder(from_converter), OpenLenientEncoder(to_converter)}),
      from_name_(from_converter),
      to_name_(to_converter) {}

StreamTranscoder::~StreamTranscoder() = default;

// Appends to `out` and leaves what it held before. Pieces must come in order, and `last` makes ICU
// flush, so a sequence still incomplete then is treated as faulty rather than awaited.
void StreamTranscoder::Convert(std::string_view piece, bool last, std::string& out) {
    Converters& c = *converters_;
    // ICU refuses a null source, which an empty view may have.
    const char* source = piece.empty() ? "" : piece.data();
    const char* const source_end = source + piece.size();
    // Kept as an offset, since growing `out` can move its storage and leave a pointer dangling.
    std::size_t written = out.size();
    // A first guess, not a limit: two-byte characters that become three bytes grow by half, so
    // 1000 bytes reserve 1564.
    out.resize(written + piece.size() + piece.size() / 2 + 64);
    for (;;) {
        char* target = out.data() + written;
        // Cleared for each round, because ICU does nothing when it is handed a failure status.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(c.encoder.get(), c.decoder.get(), &target, out.data() + out.size(), &source,
                       source_end, c.pivot.data(), &c.pivot_source, &c.pivot_target,
                       c.pivot.data() + c.pivot.size(), c.first_call, last, &status);
        // Has to be cleared before a retry as well, or the next round would discard the characters
        // waiting in the pivot.
        c.first_call = false;
        written = static_cast<std::size_t>(target - out.data());
        // ICU has already advanced `source` and the pivot pointers past what it handled, so the
        // retry continues from there into the larger buffer and writes nothing twice.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) {
            throw EEncodingError("Cannot convert from " + from_name_ + " to " + to_name_ + ": " +
                                 u_errorName(status));
        }
        break;
    }
    // Drops the unused part of the reserve, so that the next piece is appended directly after the
    // converted bytes.
    out.resize(written);
}

std::string ConvertContent(std::string_view bytes, const std::string& from_converter,
                           const std::string& to_converter) {
    std::string out;
    // Empty content opens no converter, so even an unknown name gives an empty result here instead
    // of an exception.
    if (!bytes.empty()) {
        StreamTranscoder transcoder(from_converter, to_converter);
        for (std::size_t at = 0; at < bytes.size(); at += kPieceSize) {
            const std::string_view piece = bytes.substr(at, kPieceSize);
            // True for the final piece only. Content of exactly two pieces ends with the second,
            // with no empty third call to flush.
            transcoder.Convert(piece, at + piece.size() == bytes.size(), out);
        }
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
    // Makes an unencodable character an error, where the lenient encoder above would write a
    // substitute.
    ucnv_setFromUCallBack(encoder.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());

    status = U_ZERO_ERROR;
    int32_t needed = ucnv_fromUChars(encoder.get(), nullptr, 0, source, length, &status);
    // Overflow is the expected answer to a measuring call without a buffer; other failures skip
    // the second pass and go to the search below.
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
    // Encodes each character alone until one fails. If none does, first_unencodable stays 0 while
    // `complete` is already false.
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
    // Replaces ICU's default of substituting, so that undefined bytes surface as a failure status.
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
    // A failed conversion gives an empty string; otherwise the unused reserve is cut off.
    text.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return text;
}

}  // namespace quorvex
