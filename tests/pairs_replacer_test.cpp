#include "search/pairs_replacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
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
using Kernel = PairsReplacer::Kernel;

struct NamedKernel {
    const char* name;
    Kernel kernel;
};
// Every kernel gives the same result; the prefix kernel alone, and the switching one that
// tries it again at every block, have no linear bound.
const NamedKernel kKernels[] = {{"adaptive", Kernel::Adaptive},
                                {"automaton", Kernel::Automaton},
                                {"prefix", Kernel::Prefix},
                                {"switching", Kernel::Switching}};
const NamedKernel kLinearKernels[] = {{"adaptive", Kernel::Adaptive},
                                      {"automaton", Kernel::Automaton}};

Replaced ReplaceInPiecesOf(std::size_t piece_size, const std::string& content,
                           const std::vector<EncodedPair>& pairs, Rule rule,
                           Kernel kernel = Kernel::Adaptive) {
    PairsReplacer replacer(pairs, MakeRule(rule), kernel);
    return testing::FeedInPieces(replacer, content, [piece_size] { return piece_size; });
}

struct PairsCase {
    // Becomes part of the test's name through the generator passed to the suite, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    Rule rule;
    std::string content;
    std::vector<EncodedPair> pairs;
    std::string expected;
    std::size_t count;
};

class PairsRuleTest : public ::testing::TestWithParam<PairsCase> {};

// Each case with every kernel at every piece size, and against the reference that compares
// every text at every position.
TEST_P(PairsRuleTest, ReplacesAsTheRuleSaysAtEveryPieceSize) {
    const PairsCase& c = GetParam();
    std::size_t reference_count = 0;
    EXPECT_EQ(
        Hex(testing::ReferenceReplacePairs(c.content, c.pairs, MakeRule(c.rule), reference_count)),
        Hex(c.expected));
    EXPECT_EQ(reference_count, c.count);
    for (const NamedKernel& kernel : kKernels) {
        for (std::size_t piece = 1; piece <= c.content.size(); ++piece) {
            const Replaced result =
                ReplaceInPiecesOf(piece, c.content, c.pairs, c.rule, kernel.kernel);
            ASSERT_EQ(Hex(result.text), Hex(c.expected)) << kernel.name << ", pieces of " << piece;
            ASSERT_EQ(result.count, c.count) << kernel.name << ", pieces of " << piece;
        }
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
        // Texts that share their first bytes sit in one bucket: the longest is tried first,
        // and one that differs only past its sixteenth byte gives way to a shorter one.
        PairsCase{"LongTextsSharingTheirStartDifferLate",
                  Rule::Plain,
                  "abcdefghijklmnopqrsTUV abcdefghijklmnopqrsZ abcd",
                  {{"abcdefghijklmnopqrsT", "1"},
                   {"abcdefghijklmnopqrsX", "2"},
                   {"abcdefghijklmnopqr", "3"},
                   {"abc", "5"},
                   {"ab", "6"}},
                  "1UV 3sZ 5d",
                  3},
        PairsCase{"LongerTextOnlyWhereItFits",
                  Rule::Plain,
                  "abcab",
                  {{"abcd", "L"}, {"ab", "S"}, {"b", "B"}},
                  "ScS",
                  2},
        // After the lone lead byte is replaced, A2 is a lead byte whose character takes the
        // last B0.
        PairsCase{"ShorterTextsAfterTheLongFailInACharacterRun",
                  Rule::DoubleByte,
                  "\xB0\xA1\xB0\xA2\xB0",
                  {{"\xB0\xA1\xB0\xA3", "X"}, {"\xB0\xA1", "Y"}, {"\xB0", "Z"}},
                  "YZ\xA2\xB0",
                  2},
        // The probe ends at a key no bucket has; content that reads as that very key, with
        // an empty slot under it, holds no text (no text has four bytes FF, then one has).
        PairsCase{"ContentReadingAsTheTablesEmptyKey",
                  Rule::Plain,
                  "\xFF\xFF\xFF\xFF\xFF\xFF\xFFq and some more text",
                  {{"\xFF\xFF\xFFq", "Q"}},
                  "\xFF\xFF\xFF\xFFQ and some more text",
                  1},
        PairsCase{"ContentReadingAsTheEmptyKeyBesideATextOfFourFF",
                  Rule::Plain,
                  "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\xAA\xAA\xAA and some more text",
                  {{"\xFF\xFF\xFF\xFF", "W"}, {"\xFE\xAA\xAA\xAA", "V"}},
                  "\xFEW\xFF\xFF\xFFV and some more text",
                  2},
        // A bucket's longest text that would cross the zero byte gives way to a shorter one,
        // though the content goes on past it.
        PairsCase{"LongestTextOfABucketPastTheZeroByte",
                  Rule::Plain,
                  "xabcdabcd\0abcdeabcdeabcde"s,
                  {{"abcde", "1"}, {"abcd", "2"}},
                  "x22\0abcdeabcdeabcde"s,
                  2},
        // With texts shorter than a key, a key that no bucket has may still begin one.
        PairsCase{"ShortTextsWhereNoLongOneHasTheKey",
                  Rule::Plain,
                  "abxy qqq abcd abc 0123456789",
                  {{"abcd", "4"}, {"ab", "2"}, {"q", "Q"}},
                  "2xy QQQ 4 2c 0123456789",
                  6},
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

// An empty head, repeated 'a', longest 3 and tail "b" give ab, aab and aaab. The runs add up to
// longest * (longest + 1) / 2 bytes, 20100 for a longest of 200, plus the head and tail of each
// text.
std::vector<EncodedPair> Repeats(const std::string& head, char repeated, std::size_t longest,
                                 const std::string& tail) {
    std::vector<EncodedPair> pairs;
    for (std::size_t length = 1; length <= longest; ++length) {
        pairs.push_back({head + std::string(length, repeated) + tail, "r"});
    }
    return pairs;
}

std::size_t TextBytes(const std::vector<EncodedPair>& pairs) {
    std::size_t bytes = 0;
    for (const EncodedPair& pair : pairs) {
        bytes += pair.find.size();
    }
    return bytes;
}

// Sets whose texts nest and overlap so that a plain search would compare each position
// with many texts, or follow long failure chains, and the prefix kernel would find deep
// buckets of texts that share their first bytes: the work stays within a small multiple of
// the content and the texts, whatever the kernel and the pieces.
TEST(PairsReplacer, WorkStaysLinearOnAdversarialSets) {
    constexpr std::size_t kContent = 1 << 15;
    constexpr std::size_t kLongest = 200;
    const std::string runs = std::string(kContent, 'a') + "b";
    std::string alternating;
    while (alternating.size() < kContent) {
        alternating += std::string(kLongest - 1, 'a') + "c";
    }
    // Stretches where the prefix kernel does well between runs where it would not: the
    // kernels take turns.
    std::string mixed;
    while (mixed.size() < kContent) {
        for (int i = 0; i < 100; ++i) {
            mixed += "xyz";
        }
        mixed += std::string(300, 'a');
    }
    std::vector<EncodedPair> mixed_pairs = Repeats("", 'a', kLongest, "c");
    mixed_pairs.push_back({"xyz", "w"});
    const AdversarialSet sets[] = {
        {"AllPrefixesOfARun", Rule::Plain, runs, Repeats("", 'a', kLongest, "")},
        {"RunsEndingInAByteNeverThere", Rule::Plain, runs, Repeats("", 'a', kLongest, "c")},
        {"RunsStartingWithAByteNeverThere", Rule::Plain, runs, Repeats("c", 'a', kLongest, "")},
        {"NearMissesEveryRun", Rule::Plain, alternating, Repeats("", 'a', kLongest, "b")},
        {"LeadByteRuns", Rule::DoubleByte, std::string(kContent, '\xB0'),
         Repeats("", '\xB0', kLongest, "q")},
        {"FourByteRuns", Rule::FourByte, runs, Repeats("", 'a', kLongest, "c")},
        {"Utf16Runs", Rule::Utf16, runs, Repeats("", 'a', kLongest, "c")},
        {"GoodStretchesBetweenBadOnes", Rule::Plain, mixed, mixed_pairs},
    };
    for (const AdversarialSet& set : sets) {
        const std::size_t bound = 4 * (set.content.size() + TextBytes(set.pairs));
        for (const NamedKernel& kernel : kLinearKernels) {
            for (std::size_t piece : {std::size_t{1}, std::size_t{7}, set.content.size()}) {
                const Replaced result =
                    ReplaceInPiecesOf(piece, set.content, set.pairs, set.rule, kernel.kernel);
                EXPECT_LE(result.bytes_examined, bound)
                    << set.name << ", " << kernel.name << ", pieces of " << piece;
            }
        }
    }
}

// Deep buckets make the adaptive kernel hand the content to the automaton, and where good
// stretches follow bad ones it takes the content back.
TEST(PairsReplacer, AdaptiveKernelHandsDeepBucketsToTheAutomaton) {
    const std::string content = std::string(1 << 15, 'a');
    PairsReplacer deep(Repeats("", 'a', 200, "c"), MakeRule(Rule::Plain));
    std::string out = content;
    testing::ReplaceWhole(deep, out);
    EXPECT_EQ(out, content);
    EXPECT_GE(deep.HandedToAutomaton(), 1u);

    std::string mixed;
    for (int stretch = 0; stretch < 64; ++stretch) {
        mixed += std::string(3000, 'x') + std::string(300, 'a');
    }
    std::vector<EncodedPair> pairs = Repeats("", 'a', 200, "c");
    pairs.push_back({"xx", "y"});
    PairsReplacer taking_turns(pairs, MakeRule(Rule::Plain));
    std::string turns = mixed;
    std::size_t expected_count = 0;
    const std::string expected =
        testing::ReferenceReplacePairs(mixed, pairs, MakeRule(Rule::Plain), expected_count);
    EXPECT_EQ(testing::ReplaceWhole(taking_turns, turns), expected_count);
    EXPECT_EQ(turns, expected);
    // A second hand-over means the prefix kernel had the content back in between.
    EXPECT_GE(taking_turns.HandedToAutomaton(), 2u);
}

// Chinese text with a thousand-odd texts taken from it, nesting and overlapping as the
// benchmark's do, never leaves the prefix kernel: its work per byte stays low.
TEST(PairsReplacer, RealTextStaysWithThePrefixKernel) {
    // 批量替换工具把每一个文件完整读入内存，识别它开头的字节顺序标记。
    const std::string sentence =
        "\xC5\xFA\xC1\xBF\xCC\xE6\xBB\xBB\xB9\xA4\xBE\xDF\xB0\xD1\xC3\xBF\xD2\xBB"
        "\xB8\xF6\xCE\xC4\xBC\xFE\xCD\xEA\xD5\xFB\xB6\xC1\xC8\xEB\xC4\xDA\xB4\xE6"
        "\xA3\xAC\xCA\xB6\xB1\xF0\xCB\xFC\xBF\xAA\xCD\xB7\xB5\xC4\xD7\xD6\xBD\xDA"
        "\xCB\xB3\xD0\xF2\xB1\xEA\xBC\xC7\xA1\xA3\n";
    std::vector<EncodedPair> pairs;
    for (std::size_t length = 4; length <= 10; length += 2) {
        for (std::size_t at = 0; at + length < sentence.size(); at += 2) {
            const std::string text = sentence.substr(at, length);
            if (text.find('\n') == std::string::npos &&
                std::none_of(pairs.begin(), pairs.end(),
                             [&](const EncodedPair& pair) { return pair.find == text; })) {
                pairs.push_back({text, std::string(text.rbegin(), text.rend())});
            }
        }
    }
    std::string content;
    while (content.size() < (1 << 18)) {
        content += sentence;
    }
    std::size_t expected_count = 0;
    const std::string expected =
        testing::ReferenceReplacePairs(content, pairs, MakeRule(Rule::DoubleByte), expected_count);
    PairsReplacer replacer(pairs, MakeRule(Rule::DoubleByte));
    const Replaced result =
        testing::FeedInPieces(replacer, content, [] { return std::size_t{1} << 16; });
    EXPECT_EQ(result.text, expected);
    EXPECT_EQ(result.count, expected_count);
    EXPECT_EQ(replacer.HandedToAutomaton(), 0u);
    EXPECT_LT(result.bytes_examined, 2 * content.size());
}

// Random texts over a few bytes that nest, overlap and straddle characters: lead bytes,
// digits (GB18030's four-byte sequences), a zero byte and plain letters.
class RandomTexts {
  public:
    explicit RandomTexts(std::uint32_t seed) : random_(seed) {}

    std::mt19937& Random() { return random_; }

    std::string Text(std::size_t most) {
        static const std::string alphabet = std::string(
                                                "\xB0\xA1\x81\x30\x39"
                                                "ab",
                                                7) +
                                            '\0';
        std::string text;
        for (std::size_t length = 1 + random_() % most; length > 0; --length) {
            text += alphabet[random_() % alphabet.size()];
        }
        return text;
    }

    // 2 to 25 pairs of different texts, up to 6 bytes long (24 in every fifth round), each
    // replacement made from its text by `replacement`.
    template <class Replacement>
    std::vector<EncodedPair> Pairs(int round, const Replacement& replacement) {
        std::vector<EncodedPair> pairs;
        for (std::size_t count = 2 + random_() % 24; pairs.size() < count;) {
            std::string find = Text(round % 5 == 0 ? 24 : 6);
            if (std::none_of(pairs.begin(), pairs.end(),
                             [&](const EncodedPair& pair) { return pair.find == find; })) {
                std::string replaced = replacement(find);
                pairs.push_back({std::move(find), std::move(replaced)});
            }
        }
        return pairs;
    }

  private:
    std::mt19937 random_;
};

// Random sets of texts over a few bytes that nest, overlap and straddle characters, on
// random content under every rule: every kernel, fed in random pieces, agrees with the
// reference that compares every text at every position.
TEST(PairsReplacer, EveryKernelAgreesWithTheReferenceOnRandomSets) {
    RandomTexts random_texts(20270102);
    std::mt19937& random = random_texts.Random();
    for (const Rule rule :
         {Rule::Plain, Rule::DoubleByte, Rule::SplitLeadRanges, Rule::FourByte, Rule::Utf16}) {
        for (int round = 0; round < 300; ++round) {
            const std::vector<EncodedPair> pairs = random_texts.Pairs(
                round,
                [&](const std::string&) { return random_texts.Text(4).substr(random() % 2); });
            const std::string content = random_texts.Text(300);
            std::size_t expected_count = 0;
            const std::string expected =
                testing::ReferenceReplacePairs(content, pairs, MakeRule(rule), expected_count);
            for (const NamedKernel& kernel : kKernels) {
                std::string whole = content;
                ASSERT_EQ(testing::ReplaceAllPairs(whole, pairs, MakeRule(rule), kernel.kernel),
                          expected_count)
                    << kernel.name << ", round " << round;
                ASSERT_EQ(Hex(whole), Hex(expected)) << kernel.name << ", round " << round;
                PairsReplacer replacer(pairs, MakeRule(rule), kernel.kernel);
                const Replaced pieced = testing::FeedInPieces(
                    replacer, content, [&] { return 1 + random() % (round % 2 == 0 ? 5 : 90); });
                ASSERT_EQ(Hex(pieced.text), Hex(expected)) << kernel.name << ", round " << round;
                ASSERT_EQ(pieced.count, expected_count) << kernel.name << ", round " << round;
            }
        }
    }
}

// Replacements as long as their texts are written over the piece itself, whatever their
// length: a few bytes each with two loads and two stores, longer ones with memmove. Each
// length from 1 to 20, at the start, side by side, and near the end of the piece.
TEST(PairsReplacer, ReplacementsOfEveryLengthWrittenInPlace) {
    for (std::size_t length = 1; length <= 20; ++length) {
        std::string find;
        std::string replacement;
        for (std::size_t i = 0; i < length; ++i) {
            find += static_cast<char>('a' + i);
            replacement += static_cast<char>('A' + (i * 7) % 26);
        }
        const std::vector<std::string> parts{"", "-", "", "--", "===="};
        std::string content;
        std::string expected;
        for (const std::string& part : parts) {
            content += part + find;
            expected += part + replacement;
        }
        content += "~";
        expected += "~";
        PairsReplacer replacer({{find, replacement}, {"zz", "yy"}}, MakeRule(Rule::Plain));
        ByteBuffer output;
        ReplacedOutput out(output);
        ByteBuffer piece;
        piece.Place(0, 64);
        piece.append(content);
        out.WorkIn(piece);
        replacer.Feed(piece.view(), out);
        replacer.Finish(out);
        ByteBuffer& worked = out.TakeWorked();
        EXPECT_EQ(&worked, &piece) << "length " << length;
        EXPECT_EQ(worked.view(), expected) << "length " << length;
        EXPECT_EQ(replacer.Count(), parts.size()) << "length " << length;
    }
}

// The content a piece at a time as the pump gives it: each piece in a buffer of its own with
// room in front for the bytes carried, worked in place.
std::string ReplaceInPlaceInPieces(PairsReplacer& replacer, const std::string& content,
                                   const std::function<std::size_t()>& next_size) {
    ByteBuffer output;
    ReplacedOutput out(output);
    std::string result;
    std::size_t at = 0;
    do {
        const std::size_t size = std::min(content.size() - at, next_size());
        ByteBuffer piece;
        piece.Place(at, 64);
        piece.append(std::string_view(content).substr(at, size));
        out.WorkIn(piece);
        replacer.Feed(piece.view(), out);
        at += size;
        if (at == content.size()) {
            replacer.Finish(out);
        }
        ByteBuffer& worked = out.TakeWorked();
        result += worked.view();
        worked.clear();
    } while (at < content.size());
    return result;
}

// Random sets whose replacements keep their texts' lengths, so that the prefix kernel writes
// them over the pieces themselves: every kernel agrees with the reference under every rule.
TEST(PairsReplacer, ReplacementsWrittenInPlaceAgreeWithTheReferenceOnRandomSets) {
    RandomTexts random_texts(20270103);
    std::mt19937& random = random_texts.Random();
    for (const Rule rule :
         {Rule::Plain, Rule::DoubleByte, Rule::SplitLeadRanges, Rule::FourByte, Rule::Utf16}) {
        for (int round = 0; round < 200; ++round) {
            // Each replacement its text reversed: as long as the text.
            const std::vector<EncodedPair> pairs = random_texts.Pairs(
                round,
                [](const std::string& find) { return std::string(find.rbegin(), find.rend()); });
            const std::string content = random_texts.Text(300);
            std::size_t expected_count = 0;
            const std::string expected =
                testing::ReferenceReplacePairs(content, pairs, MakeRule(rule), expected_count);
            for (const NamedKernel& kernel : kKernels) {
                PairsReplacer replacer(pairs, MakeRule(rule), kernel.kernel);
                const std::string result = ReplaceInPlaceInPieces(
                    replacer, content, [&] { return 1 + random() % (round % 2 == 0 ? 40 : 400); });
                ASSERT_EQ(Hex(result), Hex(expected)) << kernel.name << ", round " << round;
                ASSERT_EQ(replacer.Count(), expected_count) << kernel.name << ", round " << round;
            }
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
