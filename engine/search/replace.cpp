/*
 * Builds the replacer that suits a content's encoding, from literal text pairs or from a pattern
 * set. For pairs, the encoding first settles the rule by which bytes are matched, then the texts
 * are encoded as the content is, and the number of pairs left decides which replacer is made.
 * Patterns skip both steps, as their replacer is given the encoding itself. No state is kept
 * between calls.
 */
#include "search/replace.h"

#include <cstdio>

#include "base/stream_errors.h"
#include "search/matcher.h"
#include "search/pairs_replacer.h"
#include "search/pattern_replacer.h"
#include "text/code_page.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

// Gives the character and its label, as in "€" (U+20AC). A lone surrogate has no UTF-8 form, so it
// is shown by the label alone.
std::string CodePointText(char32_t code_point) {
    char label[16];
    std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(code_point));
    bool is_surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (is_surrogate) {
        return label;
    }
    return "\"" + Utf8FromCodePoint(code_point) + "\" (" + label + ")";
}

MatchRule RuleFor(const Encoding& encoding) {
    MatchRule rule;
    switch (encoding.BytesForm()) {
        case Encoding::Form::Utf16LE:
        case Encoding::Form::Utf16BE:
            rule.units = MatchRule::Units::Utf16Units;
            break;
        case Encoding::Form::CodePage:
            if (encoding.page->HasLeadBytes()) {
                // The rule points at the page's own table instead of copying it, so the page must
                // outlive every use of the rule.
                rule.lead_bytes = &encoding.page->LeadBytes();
                rule.four_byte_sequences = encoding.page->HasFourByteSequences();
            }
            break;
        case Encoding::Form::Utf8:
            break;
    }
    return rule;
}

// The pairs that can occur in content in `encoding`, encoded as it is.
std::vector<EncodedPair> EncodePairs(const Encoding& encoding, const SearchPairs& pairs) {
    const std::string target = encoding.IcuName();
    std::vector<EncodedPair> encoded;
    for (const SearchTexts& texts : pairs) {
        if (texts.find.empty()) {
            continue;
        }
        StrictEncoding find = EncodeExactly(texts.find, target);
        // Tested before the replacement is encoded, so an unencodable replacement throws only if
        // its search text can occur.
        if (!find.complete) {
            continue;
        }
        StrictEncoding replacement = EncodeExactly(texts.replacement, target);
        if (!replacement.complete) {
            throw EEncodingError("The replacement text's character " +
                                 CodePointText(replacement.first_unencodable) +
                                 " does not exist in " + encoding.Label());
        }
        encoded.push_back({std::move(find.bytes), std::move(replacement.bytes)});
    }
    return encoded;
}

}  // namespace

// One pair goes to StreamReplacer, whose search of a single text has vector fast paths.
std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  const SearchPairs& pairs) {
    const MatchRule rule = RuleFor(encoding);
    std::vector<EncodedPair> encoded = EncodePairs(encoding, pairs);
    // Counts the pairs EncodePairs kept, not those given: of three pairs with two skipped, the
    // last still takes the single-text path.
    switch (encoded.size()) {
        case 0:
            return std::make_unique<StreamReplacer>("", "", rule);
        case 1:
            return std::make_unique<StreamReplacer>(std::move(encoded[0].find),
                                                    std::move(encoded[0].replacement), rule);
        default:
            return std::make_unique<PairsReplacer>(encoded, rule);
    }
}

std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  std::shared_ptr<const PatternSet> patterns,
                                                  bool find_only) {
    return std::make_unique<PatternReplacer>(std::move(patterns), encoding, find_only);
}

}  // namespace quorvex
