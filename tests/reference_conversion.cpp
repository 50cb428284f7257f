/*
 * Works out the expected output of a conversion over the whole content at once. The kind of the
 * file is settled first, because the matching rule, the bytes of the search texts and ICU's source
 * name all depend on it. Replacement runs on the bytes as they were read, and a change of encoding
 * comes last, so both texts of a pair are encoded for the source and not for the target.
 */
#include "reference_conversion.h"

#include <algorithm>

#include "icu_reference.h"
#include "reference_matcher.h"
#include "reference_utf8.h"
#include "text/transcode.h"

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
    if (file.rfind("\xFE\xFF", 0) == 0) {
        return {ekUtf16BE, file.substr(2)};
    }
    if (file.rfind("\xEF\xBB\xBF", 0) == 0) {
        return {ekUtf8, file.substr(3)};
    }
    const bool non_ascii = std::any_of(file.begin(), file.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80;
    });
    // Pure ASCII counts as ekAnsi, not ekUtf8: "abc" has no byte from 0x80 up, so the content is
    // then read by the code page's rules.
    return {non_ascii && ReferenceIsWellFormedUtf8(file) ? ekUtf8 : ekAnsi, file};
}

// ICU's name for the encoding, kept apart from the engine's own mapping on purpose.
std::string IcuNameOf(EncodingKind kind, const CodePage& ansi) {
    switch (kind) {
        case ekUtf8:
            return "UTF-8";
        case ekUtf16LE:
            return "UTF-16LE";
        case ekUtf16BE:
            return "UTF-16BE";
        case ekAnsi:
            break;
    }
    return ansi.ConverterName();
}

}  // namespace

ReferenceResult ReferenceConvert(const std::string& file, const SearchPairs& pairs,
                                 ExportFormat format, const CodePage& ansi) {
    Read read = ReadWhole(file);
    const std::string source = IcuNameOf(read.kind, ansi);
    MatchRule rule;
    const bool utf16 = read.kind == ekUtf16LE || read.kind == ekUtf16BE;
    if (utf16) {
        rule.units = MatchRule::Units::Utf16Units;
    } else if (read.kind == ekAnsi && ansi.HasLeadBytes()) {
        rule.lead_bytes = &ansi.LeadBytes();
        rule.four_byte_sequences = ansi.HasFourByteSequences();
    }
    ReferenceResult result{read.kind, read.content, 0};
    std::vector<EncodedPair> encoded;
    for (const SearchTexts& texts : pairs) {
        const StrictEncoding find = EncodeExactly(texts.find, source);
        // A find text that the source encoding cannot spell in full is dropped with its
        // replacement, so no partial form of it is searched for.
        if (find.complete) {
            encoded.push_back({find.bytes, EncodeExactly(texts.replacement, source).bytes});
        }
    }
    result.output = ReferenceReplacePairs(read.content, encoded, rule, result.replacements);
    std::string target = source;
    if (format == ExportFormat::Ansi) {
        target = ansi.ConverterName();
    } else if (format == ExportFormat::Utf8) {
        target = "UTF-8";
    }
    if (target != source) {
        result.output = IcuConvert(result.output, source, target);
    } else if (utf16) {
        // ReadWhole cut off the two-byte mark, so output that stays in UTF-16 gets the file's own
        // mark back.
        result.output = file.substr(0, 2) + result.output;
    }
    return result;
}

}  // namespace quorvex::testing
