#include "search/replace.h"

#include <unicode/utf16.h>

#include <cstdio>

#include "base/stream_errors.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

std::string CodePointText(char32_t code_point) {
    char label[16];
    std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(code_point));
    bool is_surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (is_surrogate) {
        return label;
    }
    std::u16string unit;
    if (code_point > 0xFFFF) {
        unit += static_cast<char16_t>(U16_LEAD(code_point));
        unit += static_cast<char16_t>(U16_TRAIL(code_point));
    } else {
        unit += static_cast<char16_t>(code_point);
    }
    return "\"" + Utf8FromUtf16(unit) + "\" (" + label + ")";
}

MatchRule RuleFor(EncodingKind kind, const CodePage& ansi) {
    MatchRule rule;
    if (kind == ekUtf16LE) {
        rule.units = MatchRule::Units::Utf16Units;
    } else if (kind == ekAnsi && ansi.HasLeadBytes()) {
        rule.lead_bytes = &ansi.LeadBytes();
    }
    return rule;
}

}  // namespace

std::unique_ptr<StreamReplacer> ReplaceInContent(EncodingKind kind, const SearchTexts& texts,
                                                 const CodePage& ansi) {
    const MatchRule rule = RuleFor(kind, ansi);
    if (texts.find.empty()) {
        return std::make_unique<StreamReplacer>("", "", rule);
    }
    const std::string target = ConverterNameFor(kind, ansi);
    StrictEncoding find = EncodeExactly(texts.find, target);
    if (!find.complete) {
        return std::make_unique<StreamReplacer>("", "", rule);
    }
    StrictEncoding replacement = EncodeExactly(texts.replacement, target);
    if (!replacement.complete) {
        throw EEncodingError("The replacement text's character " +
                             CodePointText(replacement.first_unencodable) + " does not exist in " +
                             EncodingLabel(kind, ansi));
    }
    return std::make_unique<StreamReplacer>(std::move(find.bytes), std::move(replacement.bytes),
                                            rule);
}

std::size_t ReplaceInContent(std::string& content, EncodingKind kind, const SearchTexts& texts,
                             const CodePage& ansi) {
    std::unique_ptr<StreamReplacer> replacer = ReplaceInContent(kind, texts, ansi);
    std::string result;
    result.reserve(content.size());
    replacer->Feed(content, result);
    replacer->Finish(result);
    content = std::move(result);
    return replacer->Count();
}

}  // namespace quorvex
