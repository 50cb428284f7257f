#include "search/pairs_replacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_rules.h"
#include "reference_matcher.h"
#include "replace_all.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Hex;
using testing::MakeRule;
using testing::Rule;
using std::string_literals::operator""s;

using Replaced = testing::PiecewiseResult;

Replaced ReplaceInPiecesOf(std::size_t piece_size, const std::string& content,
                           const std::vector<EncodedPair>& pairs, Rule rule) {
    PairsReplacer replacer(pairs, MakeRule(rule));
    return testing::FeedInPieces(replacer, content, [piece_size] { return piece_size; });
}

struct PairsCase {
    const char* name;
    Rule rule;
    std::string content;
    std::vector<EncodedPair> pairs;
    std::string expected;
    std::size_t count;
};

class PairsRuleTest : public ::testing::TestWithParam<PairsCase> {};

// Each case at every piece size, and against the reference that compares every text at
// every position.
TEST_P(PairsRuleTest, ReplacesAsTheRuleSaysAtEveryPieceSize) {
    const PairsCase& c = GetParam();
    std::size_t reference_count = 0;
    EXPECT_EQ(
        Hex(testing::ReferenceReplacePairs(c.content, c.pairs, MakeRule(c.rule), reference_count)),
        Hex(c.expected));
    EXPECT_EQ(reference_count, c.count);
    for (std::size_t piece = 1; piece <= c.content.size(); ++piece) {
        const Replaced result = ReplaceInPiecesOf(piece, c.content, c.pairs, c.rule);
        ASSERT_EQ(Hex(result.text), Hex(c.expected)) << "pieces of " << piece;
        ASSERT_EQ(result.count, c.count) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairsRuleTest,
    ::testing::Values(
        PairsCase{"LongestWinsWhereSeveralStart",
                  Rule::Plain,
                  "abcd ab a",
                  {{"a", "1"}, {"abc", "3"}, {"ab", "2"}},
                  "3d 2 1",
                  3},
        PairsCase{
            "LeftmostBeatsLonger", Rule::Plain, "xabcd", {{"abcd", "L"}, {"xa", "S"}}, "Sbcd", 1},
        PairsCase{
            "ReplacedTextNotSearchedAgain", Rule::Plain, "ab", {{"a", "b"}, {"b", "c"}}, "bc", 2},
        PairsCase{"LongerTextThatNeverCompletes",
                  Rule::Plain,
                  "aaaab",
                  {{"a", "x"}, {"aaaac", "y"}},
                  "xxxxb",
                  4},
        PairsCase{
            "StopsAtZeroByte", Rule::Plain, "ab\0ab"s, {{"a", "1"}, {"b", "2"}}, "12\0ab"s, 2},
        PairsCase{"TextMatchingAcrossACharacterRejected",
                  Rule::DoubleByte,
                  "\xD6\xD0\xCE\xC4",
                  {{"\xD0\xCE", "X"}, {"\xCE\xC4", "Y"}},
                  "\xD6\xD0Y",
                  1},
        PairsCase{"SecondByteOfACharacterRejectedForEveryText",
                  Rule::DoubleByte,
                  "\xB0\x61\x61",
                  {{"a", "1"}, {"aa", "2"}},
                  "\xB0\x61"
                  "1",
                  1},
        PairsCase{"LeadRunCountedFromTheLastReplacement",
                  Rule::DoubleByte,
                  "\xB0\xB0\xB0q",
                  {{"\xB0\xB0", "R"}, {"\xB0q", "S"}},
                  "RS",
                  2},
        // The run is counted from where the replaced text ended: one that ends in an odd
        // run of lead bytes (here a lone lead byte) would otherwise shift by one byte which
        // of the positions after it start a character.
        PairsCase{"OddLeadRunReplacedLeavesTheNextTextAtACharacterStart",
                  Rule::DoubleByte,
                  "\xB0\xC4\xE3",
                  {{"\xB0", "R"}, {"\xC4\xE3", "Y"}},
                  "RY",
                  2},
        PairsCase{"OddLeadRunReplacedLeavesTheNextSecondByteRejected",
                  Rule::DoubleByte,
                  "\xB0\xC4\xE3\xA1",
                  {{"\xB0", "R"}, {"\xE3\xA1", "Y"}},
                  "R\xC4\xE3\xA1",
                  1},
        // GB18030: 94 39 FC 36 is U+1F600, 81 30 81 31 U+0081.
        PairsCase{"FourByteCharacterAndDigitAfterIt",
                  Rule::FourByte,
                  "\x94\x39\xFC\x36"
                  "0",
                  {{"0", "Z"}, {"\x94\x39\xFC\x36", "G"}},
                  "GZ",
                  2},
        PairsCase{"DigitsAndTailInsideAFourByteCharacterSkipped",
                  Rule::FourByte,
                  "\x81\x30\x81\x31"
                  "1",
                  {{"1", "Y"}, {"\x81\x31", "N"}, {"0", "Z"}},
                  "\x81\x30\x81\x31"
                  "Y",
                  1},
        PairsCase{"TextsEndingInsideAFourByteCharacterNeverFound",
                  Rule::FourByte,
                  "a\x94\x39\xFC\x36",
                  {{"\x94\x39", "H"}, {"a\x94\x39\xFC", "T"}, {"a", "A"}},
                  "A\x94\x39\xFC\x36",
                  1},
        PairsCase{"OnlyTextsEndingInsideAFourByteCharacter",
                  Rule::FourByte,
                  "\x94\x39\xFC\x36",
                  {{"\x94\x39", "H"}, {"\x94\x39\xFC", "T"}},
                  "\x94\x39\xFC\x36",
                  0},
        PairsCase{"Utf16OddOffsetRejected",
                  Rule::Utf16,
                  "\x41\x00\x42\x00"s,
                  {{"\x00\x42"s, "X"}, {"\x42\x00"s, "Y"}},
                  "\x41\x00Y"s,
                  1},
        PairsCase{"Utf16StopsAtZeroUnit",
                  Rule::Utf16,
                  "A\0\0\0A\0"s,
                  {{"A\0"s, "B\0"s}, {"C\0"s, "D\0"s}},
                  "B\0\0\0A\0"s,
                  1}),
    [](const ::testing::TestParamInfo<PairsCase>& info) { return info.param.name; });

struct AdversarialSet {
    const char* name;
    Rule rule;
    std::string content;
    std::vector<EncodedPair> pairs;
};

std::vector<EncodedPair> Repeats(const std::string& head, char repeated, std::size_t longest,
                                 const std::string& tail) {
    std::vector<EncodedPair> pairs;
    for (std::size_t length = 1; length <= longest; ++length) {
        pairs.push_back({head + std::string(length, repeated) + tail, "r"});
    }
    return pairs;
}

// Sets whose texts nest and overlap so that a plain search would compare each position
// with many texts, or follow long failure chains: the work stays within a small multiple
// of the content and the texts, whatever the pieces.
TEST(PairsReplacer, WorkStaysLinearOnAdversarialSets) {
    constexpr std::size_t kContent = 1 << 15;
    constexpr std::size_t kLongest = 200;
    const std::string runs = std::string(kContent, 'a') + "b";
    std::string alternating;
    while (alternating.size() < kContent) {
        alternating += std::string(kLongest - 1, 'a') + "c";
    }
    const AdversarialSet sets[] = {
        {"AllPrefixesOfARun", Rule::Plain, runs, Repeats("", 'a', kLongest, "")},
        {"RunsEndingInAByteNeverThere", Rule::Plain, runs, Repeats("", 'a', kLongest, "c")},
        {"RunsStartingWithAByteNeverThere", Rule::Plain, runs, Repeats("c", 'a', kLongest, "")},
        {"NearMissesEveryRun", Rule::Plain, alternating, Repeats("", 'a', kLongest, "b")},
        {"LeadByteRuns", Rule::DoubleByte, std::string(kContent, '\xB0'),
         Repeats("", '\xB0', kLongest, "q")},
    };
    for (const AdversarialSet& set : sets) {
        std::size_t texts = 0;
        for (const EncodedPair& pair : set.pairs) {
            texts += pair.find.size();
        }
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, set.content.size()}) {
            const Replaced result = ReplaceInPiecesOf(piece, set.content, set.pairs, set.rule);
            EXPECT_LE(result.bytes_examined, 4 * (set.content.size() + texts))
                << set.name << ", pieces of " << piece;
        }
    }
}

// After a replacement the backward scan for lead bytes starts again where the replaced text
// ended: the text is a run of whole characters. Scanning back into it would look at every
// replaced byte a second time (and, over a long run of lead bytes, let the work grow).
TEST(PairsReplacer, ReplacedTextIsNotScannedAgainForLeadBytes) {
    std::string content;
    for (int i = 0; i < 4096; ++i) {
        content += "\xB0\xA1";  // a character whose two bytes are both in the lead range
    }
    const std::vector<EncodedPair> pairs{{"\xB0\xA1", "x"}, {"zz", "y"}};
    const Replaced result = ReplaceInPiecesOf(content.size(), content, pairs, Rule::DoubleByte);
    EXPECT_EQ(result.text, std::string(4096, 'x'));
    // The search itself passes over each byte once.
    EXPECT_LT(result.bytes_examined, content.size() * 3 / 2);
}

}  // namespace
}  // namespace quorvex
