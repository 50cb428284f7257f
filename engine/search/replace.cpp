#include "search/replace.h"

#include <unicode/utf16.h>

#include <cstdio>

#include "base/stream_errors.h"
#include "text/code_page.h"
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

MatchRule RuleFor(const Encoding& encoding) {
    MatchRule rule;
    switch (encoding.BytesForm()) {
        case Encoding::Form::Utf16LE:
            rule.units = MatchRule::Units::Utf16Units;
            break;
        case Encoding::Form::CodePage:
            if (encoding.page->HasLeadBytes()) {
                rule.lead_bytes = &encoding.page->LeadBytes();
            }
            break;
        case Encoding::Form::Utf8:
            break;
    }
    return rule;
}

}  // namespace

std::unique_ptr<StreamReplacer> ReplaceInContent(const Encoding& encoding,
                                                 const SearchTexts& texts) {
    const MatchRule rule = RuleFor(encoding);
    if (texts.find.empty()) {
        return std::make_unique<StreamReplacer>("", "", rule);
    }
    const std::string target = encoding.IcuName();
    StrictEncoding find = EncodeExactly(texts.find, target);
    if (!find.complete) {
        return std::make_unique<StreamReplacer>("", "", rule);
    }
    StrictEncoding replacement = EncodeExactly(texts.replacement, target);
    if (!replacement.complete) {
        throw EEncodingError("The replacement text's character " +
                             CodePointText(replacement.first_unencodable) + " does not exist in " +
                             encoding.Label());
    }
    return std::make_unique<StreamReplacer>(std::move(find.bytes), std::move(replacement.bytes),
                                            rule);
}

}  // namespace quorvex
