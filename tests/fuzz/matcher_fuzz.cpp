// libFuzzer target: the replacer on the whole content against the plain reference matcher on
// arbitrary input. Layout of the input: rule byte, search text length, replacement length, then the
// search text, the replacement and the content; the replacement length byte also sets the size of
// the pieces the content is fed in a second time. Rule 3 is the rule an unmarked file gets: bytes
// alone for content that reads as UTF-8, the GBK double-byte check otherwise. The rule byte's
// high bit takes GB18030's four-byte sequences into the double-byte check.
//
// With the rule byte's 0x40 bit the input holds several pairs for PairsReplacer instead: the
// second byte gives their number (1 to 8) and the third the kernel and the piece size; each
// pair is a length byte (the low four bits the search text's, the next three the
// replacement's) and its bytes; the rest is the content. Every kernel is held to the
// reference that compares every text at every position, on the whole content and in pieces.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reference_matcher.h"
#include "replace_all.h"
#include "search/matcher.h"
#include "search/pairs_replacer.h"
#include "utf8_recognition.h"

namespace {

quorvex::LeadByteSet GbkLeadBytes() {
    quorvex::LeadByteSet lead{};
    for (int byte = 0x81; byte <= 0xFE; ++byte) {
        lead[byte] = true;
    }
    return lead;
}

// Fills `pairs` from the input at `at`, or returns false where it runs short.
bool ReadPairs(const std::uint8_t* data, std::size_t size, std::size_t& at,
               std::vector<quorvex::EncodedPair>& pairs) {
    const std::size_t count = 1 + data[1] % 8;
    const auto* bytes = reinterpret_cast<const char*>(data);
    while (pairs.size() < count) {
        if (at >= size) {
            return false;
        }
        const std::size_t find_length = 1 + data[at] % 16;
        const std::size_t replacement_length = (data[at] >> 4) % 8;
        ++at;
        if (size - at < find_length + replacement_length) {
            return false;
        }
        std::string find(bytes + at, find_length);
        std::string replacement(bytes + at + find_length, replacement_length);
        at += find_length + replacement_length;
        const bool repeated = std::any_of(pairs.begin(), pairs.end(),
                                          [&](const auto& pair) { return pair.find == find; });
        if (!repeated) {
            pairs.push_back({std::move(find), std::move(replacement)});
        } else if (count == 1) {
            return false;
        }
    }
    return true;
}

int FuzzPairs(const std::uint8_t* data, std::size_t size, const quorvex::MatchRule& rule) {
    std::vector<quorvex::EncodedPair> pairs;
    std::size_t at = 3;
    if (!ReadPairs(data, size, at, pairs) || pairs.empty()) {
        return 0;
    }
    const std::string content(reinterpret_cast<const char*>(data + at), size - at);
    using Kernel = quorvex::PairsReplacer::Kernel;
    static const Kernel kKernels[] = {Kernel::Adaptive, Kernel::Automaton, Kernel::Prefix,
                                      Kernel::Switching};
    const Kernel kernel = kKernels[data[2] % 4];
    std::size_t expected_count = 0;
    const std::string expected =
        quorvex::testing::ReferenceReplacePairs(content, pairs, rule, expected_count);
    std::string whole = content;
    if (quorvex::testing::ReplaceAllPairs(whole, pairs, rule, kernel) != expected_count ||
        whole != expected) {
        std::abort();
    }
    const std::size_t piece = 1 + data[2] / 4;
    quorvex::PairsReplacer replacer(pairs, rule, kernel);
    const quorvex::testing::PiecewiseResult pieced =
        quorvex::testing::FeedInPieces(replacer, content, [piece] { return piece; });
    if (pieced.text != expected || pieced.count != expected_count) {
        std::abort();
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    static const quorvex::LeadByteSet kLead = GbkLeadBytes();
    quorvex::MatchRule rule;
    const unsigned rule_choice = data[0] % 4;
    switch (rule_choice) {
        case 1:
            rule.lead_bytes = &kLead;
            break;
        case 2:
            rule.units = quorvex::MatchRule::Units::Utf16Units;
            break;
        default:
            break;
    }
    rule.four_byte_sequences = data[0] >= 0x80;
    if ((data[0] & 0x40) != 0) {
        if (rule_choice == 3) {
            rule.lead_bytes = &kLead;
        }
        return FuzzPairs(data, size, rule);
    }
    const std::size_t find_length = data[1] % 16;
    const std::size_t replacement_length = data[2] % 8;
    const char* rest = reinterpret_cast<const char*>(data + 3);
    std::size_t left = size - 3;
    if (left < find_length + replacement_length) {
        return 0;
    }
    const std::string find(rest, find_length);
    const std::string replacement(rest + find_length, replacement_length);
    const std::string content(rest + find_length + replacement_length,
                              left - find_length - replacement_length);
    if (rule_choice == 3 && !quorvex::testing::IsNonAsciiUtf8(content)) {
        rule.lead_bytes = &kLead;
    }

    std::size_t expected_count = 0;
    const std::string expected =
        quorvex::testing::ReferenceReplace(content, find, replacement, rule, expected_count);
    std::string actual = content;
    const std::size_t count = quorvex::testing::ReplaceAll(actual, find, replacement, rule);
    if (actual != expected || count != expected_count) {
        std::abort();
    }
    // The same content fed in pieces of a size the input chooses.
    const std::size_t piece = 1 + data[2] / 8;
    quorvex::StreamReplacer replacer(find, replacement, rule);
    std::string pieced;
    for (std::size_t at = 0; at < content.size(); at += piece) {
        replacer.Feed(std::string_view(content).substr(at, piece), pieced);
    }
    replacer.Finish(pieced);
    if (pieced != expected || replacer.Count() != expected_count) {
        std::abort();
    }
    return 0;
}
