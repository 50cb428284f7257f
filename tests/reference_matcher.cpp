/*
 * Replaces find texts by trying positions from left to right: CutOff fixes where searching ends,
 * LongestAt picks the text and Acceptable decides whether a match may start there. The index
 * resume, just past the last replacement, marks both where uncopied content begins and how far
 * back lead bytes are counted.
 */
#include "reference_matcher.h"

namespace quorvex::testing {
namespace {

// In UTF-16 only a zero unit at an even offset counts: 41 00 00 00 is cut at 2, not at 1.
std::size_t CutOff(const std::string& content, const MatchRule& rule) {
    if (rule.units == MatchRule::Units::Bytes) {
        std::size_t zero = content.find('\0');
        return zero == std::string::npos ? content.size() : zero;
    }
    for (std::size_t i = 0; i + 1 < content.size(); i += 2) {
        if (content[i] == '\0' && content[i + 1] == '\0') {
            return i;
        }
    }
    return content.size();
}

// Lead bytes directly before the position pair up into characters, so an odd run means the
// position is a character's second byte. In D6 D0 CE C4, with D6 and D0 as lead bytes, offset 1
// has a run of 1 and is rejected, offset 2 a run of 2 and is accepted.
bool Acceptable(const std::string& content, std::size_t position, std::size_t resume,
                const MatchRule& rule) {
    if (rule.units == MatchRule::Units::Utf16Units) {
        return position % 2 == 0;
    }
    if (rule.lead_bytes == nullptr) {
        return true;
    }
    std::size_t run = 0;
    while (position - run > resume &&
           (*rule.lead_bytes)[static_cast<unsigned char>(content[position - run - 1])]) {
        ++run;
    }
    return run % 2 == 0;
}

// The longest find text that occurs at `position` and ends before `end`, or null.
const EncodedPair* LongestAt(const std::string& content, std::size_t position, std::size_t end,
                             const std::vector<EncodedPair>& pairs) {
    const EncodedPair* longest = nullptr;
    for (const EncodedPair& pair : pairs) {
        // The strict comparison keeps the first of two pairs with the same find text.
        if (!pair.find.empty() && position + pair.find.size() <= end &&
            content.compare(position, pair.find.size(), pair.find) == 0 &&
            (longest == nullptr || pair.find.size() > longest->find.size())) {
            longest = &pair;
        }
    }
    return longest;
}

}  // namespace

std::string ReferenceReplace(const std::string& content, const std::string& find,
                             const std::string& replacement, const MatchRule& rule,
                             std::size_t& count) {
    return ReferenceReplacePairs(content, {{find, replacement}}, rule, count);
}

std::string ReferenceReplacePairs(const std::string& content, const std::vector<EncodedPair>& pairs,
                                  const MatchRule& rule, std::size_t& count) {
    count = 0;
    const std::size_t end = CutOff(content, rule);
    std::string result;
    std::size_t resume = 0;
    std::size_t position = 0;
    while (position < end) {
        const EncodedPair* pair = LongestAt(content, position, end, pairs);
        // Acceptable does not look at the text, so where the longest one is rejected no shorter
        // one could pass either.
        if (pair != nullptr && Acceptable(content, position, resume, rule)) {
            result += content.substr(resume, position - resume);
            result += pair->replacement;
            resume = position + pair->find.size();
            position = resume;
            ++count;
        } else {
            ++position;
        }
    }
    // Also brings over, unchanged, what lies beyond the cut-off.
    result += content.substr(resume);
    return result;
}

}  // namespace quorvex::testing
