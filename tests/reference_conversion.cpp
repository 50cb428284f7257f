#include "reference_conversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <vector>

#include "reference_matcher.h"
#include "reference_utf8.h"
#include "transcode.h"

namespace quorvex::testing {
namespace {

struct Read {
    EncodingKind kind;
    std::string content;
};

Read ReadWhole(const std::string& file) {
    if (file.rfind("\xFF\xFE", 0) == 0) {
        return {ekUtf16LE, file.substr(2)};
    }
    if (file.rfind("\xEF\xBB\xBF", 0) == 0) {
        return {ekUtf8, file.substr(3)};
    }
    const bool non_ascii = std::any_of(file.begin(), file.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80;
    });
    return {non_ascii && ReferenceIsWellFormedUtf8(file) ? ekUtf8 : ekAnsi, file};
}

std::string EncodingOf(EncodingKind kind, const CodePage& ansi) {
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

// One ICU call over the whole content, with the substitutions the tool promises: U+FFFD for
// bytes the source does not define, "?" or best fit for characters the target lacks.
void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

std::string ConvertWhole(const std::string& bytes, const std::string& from, const std::string& to) {
    if (bytes.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter* decoder = ucnv_open(from.c_str(), &status);
    UConverter* encoder = ucnv_open(to.c_str(), &status);
    ucnv_setToUCallBack(decoder, WriteReplacementCharacter, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(encoder, true);
    if (to != "UTF-8") {
        ucnv_setSubstChars(encoder, "?", 1, &status);
    }
    // Every byte becomes at most three bytes of UTF-8 (U+FFFD) or one unit pair.
    std::string out(bytes.size() * 4 + 16, '\0');
    std::vector<UChar> pivot(bytes.size() * 2 + 16);
    char* target = out.data();
    const char* source = bytes.data();
    UChar* pivot_source = pivot.data();
    UChar* pivot_target = pivot.data();
    ucnv_convertEx(encoder, decoder, &target, out.data() + out.size(), &source,
                   source + bytes.size(), pivot.data(), &pivot_source, &pivot_target,
                   pivot.data() + pivot.size(), true, true, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(target - out.data()) : 0);
    ucnv_close(decoder);
    ucnv_close(encoder);
    return out;
}

}  // namespace

ReferenceResult ReferenceConvert(const std::string& file, const SearchTexts& texts,
                                 ExportFormat format, const CodePage& ansi) {
    Read read = ReadWhole(file);
    const std::string source = EncodingOf(read.kind, ansi);
    MatchRule rule;
    if (read.kind == ekUtf16LE) {
        rule.units = MatchRule::Units::Utf16Units;
    } else if (read.kind == ekAnsi && ansi.HasLeadBytes()) {
        rule.lead_bytes = &ansi.LeadBytes();
    }
    ReferenceResult result{read.kind, read.content, 0};
    const StrictEncoding find = EncodeExactly(texts.find, source);
    if (!texts.find.empty() && find.complete) {
        result.output = ReferenceReplace(read.content, find.bytes,
                                         EncodeExactly(texts.replacement, source).bytes, rule,
                                         result.replacements);
    }
    std::string target = source;
    if (format == ExportFormat::Ansi) {
        target = ansi.ConverterName();
    } else if (format == ExportFormat::Utf8) {
        target = "UTF-8";
    }
    if (target != source) {
        result.output = ConvertWhole(result.output, source, target);
    } else if (read.kind == ekUtf16LE) {
        result.output = "\xFF\xFE" + result.output;
    }
    return result;
}

}  // namespace quorvex::testing
