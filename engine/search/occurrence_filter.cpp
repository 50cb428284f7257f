/*
 * Encodes every non-empty search text four ways up front, so that checking a file is a plain byte
 * search for each stored string.
 */
#include "search/occurrence_filter.h"

#include "text/encoding.h"
#include "text/transcode.h"

namespace quorvex {

OccurrenceFilter::OccurrenceFilter(const SearchPairs& pairs, const CodePage& ansi) {
    for (const SearchTexts& texts : pairs) {
        if (texts.find.empty()) {
            continue;  // never replaced
        }
        for (const Encoding& encoding :
             {Encoding::Ansi(ansi), Encoding::Utf8(), Encoding::Utf16LE(), Encoding::Utf16BE()}) {
            StrictEncoding find = EncodeExactly(texts.find, encoding.IcuName());
            if (find.complete) {  // a text the encoding cannot hold cannot occur
                encodings_.push_back(std::move(find.bytes));
            }
            // Once false it stays false, and later replacements are no longer encoded; pairs
            // skipped above have no say.
            usable_ = usable_ && EncodeExactly(texts.replacement, encoding.IcuName()).complete;
        }
    }
}

bool OccurrenceFilter::MightOccur(std::string_view content) const {
    for (const std::string& bytes : encodings_) {
        if (content.find(bytes) != std::string_view::npos) {
            return true;
        }
    }
    // Also reached when nothing was stored, as with only empty search texts.
    return false;
}

}  // namespace quorvex
