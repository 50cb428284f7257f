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

// GB18030 read forward: a lead byte and a digit take the byte after them, and a fourth
// after a lead byte there; a lead byte alone takes the next; any other byte is one
// character. Returns the length of the character at `at`, which may reach past the text.
std::size_t Gb18030Length(const std::string& text, std::size_t at, const LeadByteSet& lead) {
    const auto is_lead = [&](std::size_t i) {
        return i < text.size() && lead[static_cast<unsigned char>(text[i])];
    };
    const auto is_digit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    if (!is_lead(at)) {
        return 1;
    }
    if (!is_digit(at + 1)) {
        return 2;
    }
    return is_lead(at + 2) ? 4 : 3;
}

// A search text whose last character is a four-byte one cut short.
bool EndsInsideFourByte(const std::string& find, const MatchRule& rule) {
    if (rule.lead_bytes == nullptr || !rule.four_byte_sequences) {
        return false;
    }
    std::size_t at = 0;
    std::size_t length = 0;
    while (at < find.size()) {
        length = Gb18030Length(find, at, *rule.lead_bytes);
        at += length;
    }
    return at > find.size() && length >= 3;
}

bool Acceptable(const std::string& content, std::size_t position, std::size_t resume,
                const MatchRule& rule) {
    if (rule.units == MatchRule::Units::Utf16Units) {
        return position % 2 == 0;
    }
    if (rule.lead_bytes == nullptr) {
        return true;
    }
    if (rule.four_byte_sequences) {
        std::size_t at = resume;
        while (at < position) {
            at += Gb18030Length(content, at, *rule.lead_bytes);
        }
        return at == position;
    }
    std::size_t run = 0;
    while (position - run > resume &&
           (*rule.lead_bytes)[static_cast<unsigned char>(content[position - run - 1])]) {
        ++run;
    }
    return run % 2 == 0;
}

// The longest find text that occurs at `position` and ends before `end`, or null; a text
// that ends inside a four-byte sequence is never found.
const EncodedPair* LongestAt(const std::string& content, std::size_t position, std::size_t end,
                             const std::vector<EncodedPair>& pairs, const MatchRule& rule) {
    const EncodedPair* longest = nullptr;
    for (const EncodedPair& pair : pairs) {
        if (!pair.find.empty() && !EndsInsideFourByte(pair.find, rule) &&
            position + pair.find.size() <= end &&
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
        const EncodedPair* pair = LongestAt(content, position, end, pairs, rule);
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
    result += content.substr(resume);
    return result;
}

}  // namespace quorvex::testing
