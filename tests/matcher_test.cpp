#include "search/matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/piece_size.h"
#include "match_rules.h"
#include "reference_matcher.h"
#include "replace_all.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Hex;
using testing::MakeRule;
using testing::PiecewiseResult;
using testing::ReferenceReplace;
using testing::ReplaceAll;
using testing::Rule;

// The content fed to a StreamReplacer in pieces of random sizes from 1 to `max_piece`.
testing::PiecewiseResult ReplaceInPieces(std::string_view content, const std::string& find,
                                         const std::string& replacement, Rule rule,
                                         std::mt19937& random, std::size_t max_piece) {
    // Each call starts a fresh replacer, so no state passes from one content to the next. A
    // `max_piece` of 1 makes every piece one byte, because the remainder is then 0. The generator
    // is taken by reference, so successive calls in a loop see different cuts.
    StreamReplacer replacer(find, replacement, MakeRule(rule));
    return testing::FeedInPieces(replacer, content, [&] { return 1 + random() % max_piece; });
}

// One row of the table below. The texts are std::string because several hold zero bytes; such a
// row needs the s suffix on its literals, or the text would end at the first zero.
struct MatchCase {
    const char* name;
    std::string content;
    std::string find;
    std::string replacement;
    Rule rule;
    std::string expected;
    std::size_t count;
};

using std::string_literals::operator""s;

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of a dump of the struct's bytes.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

class MatchRuleTest : public ::testing::TestWithParam<MatchCase> {};

// Each case whole, at every piece size (byte by byte, every occurrence, lead-byte run and
// cut-off straddles pieces) and against the reference.
TEST_P(MatchRuleTest, ReplacesAsTheRuleSays) {
    const MatchCase& c = GetParam();
    std::string content = c.content;
    std::size_t count = ReplaceAll(content, c.find, c.replacement, MakeRule(c.rule));
    EXPECT_EQ(Hex(content), Hex(c.expected));
    EXPECT_EQ(count, c.count);
    std::size_t reference_count = 0;
    EXPECT_EQ(
        Hex(ReferenceReplace(c.content, c.find, c.replacement, MakeRule(c.rule), reference_count)),
        Hex(c.expected))
        << "the reference";
    EXPECT_EQ(reference_count, c.count) << "the reference";
    for (std::size_t piece = 1; piece <= c.content.size(); ++piece) {
        StreamReplacer replacer(c.find, c.replacement, MakeRule(c.rule));
        const PiecewiseResult pieces =
            testing::FeedInPieces(replacer, c.content, [piece] { return piece; });
        ASSERT_EQ(Hex(pieces.text), Hex(c.expected)) << "pieces of " << piece;
        ASSERT_EQ(pieces.count, c.count) << "pieces of " << piece;
    }
}

// GB18030's four-byte characters: U+0080 is 81 30 81 30, U+0081 81 30 81 31, U+1F600 (an
// emoji) 94 39 FC 36, U+1F601 94 39 FC 37.
const std::string kU0080 = "\x81\x30\x81\x30";
const std::string kU0081 = "\x81\x30\x81\x31";
const std::string kGrin = "\x94\x39\xFC\x36";
const std::string kBeam = "\x94\x39\xFC\x37";

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRuleTest,
    ::testing::Values(
        MatchCase{"CaseMatters", "ABC abc", "abc", "X", Rule::Plain, "ABC X", 1},
        MatchCase{"StopsAtFirstZeroByte", "abc\0abc"s, "b", "X", Rule::Plain, "aXc\0abc"s, 1},
        MatchCase{"OccurrenceEndingAtTheZeroByte", "ab\0ab"s, "ab", "X", Rule::Plain, "X\0ab"s, 1},
        MatchCase{"NoOverlap", "aaa", "aa", "X", Rule::Plain, "Xa", 1},
        MatchCase{"InsertedTextNotSearchedAgain", "aa", "a", "aa", Rule::Plain, "aaaa", 2},
        MatchCase{"EmptySearchText", "abc", "", "X", Rule::Plain, "abc", 0},
        MatchCase{"EmptyContent", "", "a", "X", Rule::Plain, "", 0},
        MatchCase{"EmptyReplacementDeletes", "a-b-c", "-", "", Rule::Plain, "abc", 2},
        MatchCase{"NothingFound", "abc", "x", "X", Rule::Plain, "abc", 0},
        MatchCase{"SearchLongerThanContent", "ab", "abc", "X", Rule::Plain, "ab", 0},
        MatchCase{"SecondByteOfDoubleByteRejected", "\xD6\xD0\xCE\xC4", "\xD0\xCE", "X",
                  Rule::DoubleByte, "\xD6\xD0\xCE\xC4", 0},
        MatchCase{"AfterDoubleByteAccepted",
                  "\xD6\xD0"
                  "a",
                  "a", "X", Rule::DoubleByte,
                  "\xD6\xD0"
                  "X",
                  1},
        MatchCase{"LeadRunCountedFromResumePoint", "\xB0\xB0\xB0\xB0", "\xB0", "x",
                  Rule::DoubleByte, "xxxx", 4},
        // Longer than a round, so that fed byte by byte the run reaches back across rounds.
        MatchCase{"LeadRunCarriedAcrossRounds", std::string(30, '\xB1') + "ab", "ab", "X",
                  Rule::DoubleByte, std::string(30, '\xB1') + "X", 1},
        MatchCase{"RejectedThenNextByteAccepted", "\xB0\xB0\xB0", "\xB0\xB0", "x", Rule::DoubleByte,
                  "x\xB0", 1},
        // A lead byte, then sixteen katakana bytes: the run before "a" is empty.
        MatchCase{"SingleBytesBetweenLeadRangesAreNoLeadBytes",
                  "\x81" + std::string(16, '\xB1') + "a", "a", "X", Rule::SplitLeadRanges,
                  "\x81" + std::string(16, '\xB1') + "X", 1},
        MatchCase{"LeadRunInSplitRangesCounted", std::string(17, '\x81') + "a", "a", "X",
                  Rule::SplitLeadRanges, std::string(17, '\x81') + "a", 0},
        MatchCase{"FourByteDigitsAreNoAsciiDigits", kU0080 + "0" + kU0081, "0", "X", Rule::FourByte,
                  kU0080 + "X" + kU0081, 1},
        MatchCase{"DigitsBetweenDoubleByteCharactersAreAscii",
                  "\xB0\xA1"
                  "01\xB0\xA1",
                  "1", "X", Rule::FourByte,
                  "\xB0\xA1"
                  "0X\xB0\xA1",
                  1},
        MatchCase{"FourByteBetweenAsciiDigits", "1" + kGrin + "2", kGrin, "X", Rule::FourByte,
                  "1X2", 1},
        // The last two bytes of one and the first two of the next have the shape of a
        // four-byte character, and start on a third byte.
        MatchCase{"NoTextStartsOnAThirdByte", "\x82\x30\x81\x30\x81\x30\x82\x30", kU0080, "X",
                  Rule::FourByte, "\x82\x30\x81\x30\x81\x30\x82\x30", 0},
        MatchCase{"TailAndHeadOfTwoFourByteCharactersNotMatched", kGrin + kBeam, "\xFC\x36\x94\x39",
                  "X", Rule::FourByte, kGrin + kBeam, 0},
        MatchCase{"TailOfAFourByteCharacterNotMatched", "a" + kGrin, "\xFC\x36", "X",
                  Rule::FourByte, "a" + kGrin, 0},
        MatchCase{"HeadOfAFourByteCharacterNotMatched", "a" + kGrin, "\x94\x39", "X",
                  Rule::FourByte, "a" + kGrin, 0},
        MatchCase{"ThreeBytesOfAFourByteCharacterNotMatched", kGrin + "a", "\x94\x39\xFC", "X",
                  Rule::FourByte, kGrin + "a", 0},
        MatchCase{"MatchAcrossTwoFourByteCharacters", "0" + kGrin + kBeam + "0", kGrin + kBeam, "X",
                  Rule::FourByte, "0X0", 1},
        MatchCase{"FourByteRunTakenWholeEachTime", kU0080 + kU0080 + kU0080, kU0080, "ab",
                  Rule::FourByte, "ababab", 3},
        // Longer than a round, so that fed byte by byte the phase reaches back across rounds.
        MatchCase{"PhaseCarriedAcrossRounds", std::string(6, '\xB0') + kU0080 + kU0080 + "0", "0",
                  "X", Rule::FourByte, std::string(6, '\xB0') + kU0080 + kU0080 + "X", 1},
        MatchCase{"DoubleByteAfterFourByteAccepted", kGrin + "\xB0\xA1", "\xB0\xA1", "X",
                  Rule::FourByte, kGrin + "X", 1},
        // A lead byte and a digit followed by no lead byte: the three bytes go together.
        MatchCase{"BrokenFourByteTakesTheByteAfterIt",
                  "\x81\x30"
                  "aa",
                  "a", "X", Rule::FourByte,
                  "\x81\x30"
                  "aX",
                  1},
        MatchCase{"ReplacedFourByteJudgedFromItsEnd", kGrin + "0" + kGrin, kGrin, "\x81",
                  Rule::FourByte,
                  "\x81"
                  "0\x81",
                  2},
        MatchCase{"UTF8ContentMatchedOnBytesAlone", "\xD6\xD0\xCE\xC4", "\xD0\xCE", "X",
                  Rule::Plain, "\xD6X\xC4", 1},
        MatchCase{"Utf16OddOffsetRejected", "\x30\x61\x00\x4E"s, "\x61\x00"s, "\x58\x00"s,
                  Rule::Utf16, "\x30\x61\x00\x4E"s, 0},
        MatchCase{"Utf16WholeUnit", "\x61\x00\x62\x00"s, "\x62\x00"s, "\x58\x00"s, Rule::Utf16,
                  "\x61\x00\x58\x00"s, 1},
        MatchCase{"Utf16StopsAtNulUnit", "\x61\x00\x00\x00\x61\x00"s, "\x61\x00"s, "\x58\x00"s,
                  Rule::Utf16, "\x58\x00\x00\x00\x61\x00"s, 1},
        MatchCase{"Utf16ZeroPairAcrossUnitsIsNoCutOff", "\x41\x00\x00\x42\x61\x00"s, "\x61\x00"s,
                  "\x58\x00"s, Rule::Utf16, "\x41\x00\x00\x42\x58\x00"s, 1},
        MatchCase{"Utf16TrailingOddByteKept", "\x61\x00\x61"s, "\x61\x00"s, "\x58\x00"s,
                  Rule::Utf16, "\x58\x00\x61"s, 1}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Random contents over a small alphabet of ASCII, lead and zero bytes, so that occurrences,
// overlaps, lead-byte runs and cut-offs are frequent, checked against the reference.
TEST(MatcherAgainstReference, AgreesOnRandomInputs) {
    std::mt19937 random(20261216);
    std::string alphabet;
    auto random_text = [&](std::size_t max_length, bool zeros) {
        std::string text(random() % (max_length + 1), ' ');
        for (char& byte : text) {
            byte = zeros && random() % 40 == 0 ? '\0' : alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (Rule rule : {Rule::Plain, Rule::DoubleByte, Rule::FourByte, Rule::Utf16}) {
        // GB18030's digits make four-byte sequences, whole and broken, with its lead bytes.
        alphabet = rule == Rule::FourByte ? "a0\x39\x81\xB0" : "ab\xB0\xB1";
        for (int round = 0; round < 20000; ++round) {
            std::string content = random_text(round % 2 ? 40 : 160, true);
            std::string find = random_text(5, false);
            std::string replacement = random_text(4, false);
            std::size_t expected_count = 0;
            std::string expected =
                ReferenceReplace(content, find, replacement, MakeRule(rule), expected_count);
            std::string actual = content;
            std::size_t count = ReplaceAll(actual, find, replacement, MakeRule(rule));
            ASSERT_EQ(Hex(actual), Hex(expected))
                << "rule " << static_cast<int>(rule) << ", content " << Hex(content) << ", find "
                << Hex(find) << ", replacement " << Hex(replacement);
            ASSERT_EQ(count, expected_count);
            PiecewiseResult pieces =
                ReplaceInPieces(content, find, replacement, rule, random, 1 + random() % 12);
            ASSERT_EQ(Hex(pieces.text), Hex(expected))
                << "in pieces: rule " << static_cast<int>(rule) << ", content " << Hex(content)
                << ", find " << Hex(find) << ", replacement " << Hex(replacement);
            ASSERT_EQ(pieces.count, expected_count);
        }
    }
}

// Long runs of lead bytes, so that the run before a candidate spans many 16-byte blocks and
// starts at every alignment.
TEST(MatcherAgainstReference, AgreesOnLongLeadByteRuns) {
    std::mt19937 random(7);
    struct LeadSet {
        Rule rule;
        std::string lead;  // for SplitLeadRanges, the last byte is no lead byte
    };
    for (const LeadSet& set :
         {LeadSet{Rule::DoubleByte, "\xB0\xB1\xD6"}, LeadSet{Rule::SplitLeadRanges, "\x81\xE0\xB1"},
          LeadSet{Rule::FourByte, "\x81\x30\xB1"}}) {
        for (int round = 0; round < 3000; ++round) {
            const std::string& lead = set.lead;
            std::string content;
            while (content.size() < 200) {
                const std::size_t run = random() % 40;
                for (std::size_t i = 0; i < run; ++i) {
                    content += lead[random() % lead.size()];
                }
                content += random() % 2 ? "a" : "ab";
            }
            const std::string find = std::string(1, lead[random() % lead.size()]) +
                                     (random() % 2 ? "a" : std::string(1, lead[random() % 3]));
            std::size_t expected_count = 0;
            std::string expected =
                ReferenceReplace(content, find, "R", MakeRule(set.rule), expected_count);
            std::string actual = content;
            ASSERT_EQ(ReplaceAll(actual, find, "R", MakeRule(set.rule)), expected_count)
                << Hex(content) << " / " << Hex(find);
            ASSERT_EQ(Hex(actual), Hex(expected));
            PiecewiseResult pieces =
                ReplaceInPieces(content, find, "R", set.rule, random, 1 + random() % 50);
            ASSERT_EQ(Hex(pieces.text), Hex(expected)) << "in pieces: " << Hex(content);
        }
    }
}

// A U+0000 unit whose second byte comes with the next piece still stops matching at its
// first byte, which an occurrence must not take.
TEST(StreamReplacer, Utf16CutOffUnitSplitByAPiece) {
    std::string first;
    for (int i = 0; i < 9; ++i) {
        first += "xy";
    }
    first += '\0';  // the unit at offset 18 is 00 00, cut in two
    const std::string second = "\0z\0"s;
    // The search text is itself a single zero byte, so the last byte of the first piece looks like
    // an occurrence at an even offset. Only the second piece shows that it opens a 00 00 unit.
    StreamReplacer replacer("\0"s, "R", MakeRule(Rule::Utf16));
    std::string out;
    replacer.Feed(first, out);
    replacer.Feed(second, out);
    replacer.Finish(out);
    std::size_t expected_count = 0;
    EXPECT_EQ(Hex(out), Hex(ReferenceReplace(first + second, "\0"s, "R", MakeRule(Rule::Utf16),
                                             expected_count)));
    EXPECT_EQ(replacer.Count(), expected_count);
}

// A bounded output never hands out a chunk above its limit, even when one replacement is
// many times the limit or the content after the cut-off is copied unchanged, and its
// chunks joined are the reference's result; a discarding output counts the same.
TEST(StreamReplacer, BoundedOutputKeepsEveryChunkWithinItsLimit) {
    std::string huge;
    while (huge.size() < 10000) {
        huge += "0123456789abcdefghi";  // a period prime to the limits, so cuts fall anywhere
    }
    std::string utf16_content;
    // The bytes repeat as 00 61 61 00 61 00, so two of every three units equal the search text.
    // The 00 that ends one group meets the 00 that starts the next at an odd offset, which is no
    // zero unit and must not stop the matching.
    for (int i = 0; i < 600; ++i) {
        utf16_content += i % 3 ? "a\0"s : "\0a"s;
    }
    std::mt19937 random(42);
    std::string lead_content(2000, ' ');
    for (char& byte : lead_content) {
        byte =
            "\xB0\xB1"
            "a"[random() % 3];
    }
    struct Case {
        const char* name;
        Rule rule;
        std::string content;
        std::string find;
        std::string replacement;
        std::size_t limit;
    };
    // The first case has 800 occurrences and a replacement of 10,013 bytes, so 8,010,401 bytes
    // have to leave in chunks of at most 4096. The UTF-16 case has an odd limit, so chunks may end
    // in the middle of a unit.
    for (const Case& c : {
             Case{"HugeReplacement", Rule::Plain,
                  std::string(500, 'a') + "b" + std::string(300, 'a'), "a", huge, 4096},
             Case{"LimitOfOneByte", Rule::Plain, std::string(300, 'a') + "xyz", "a", "bcd", 1},
             Case{"CutOffCopiesTheRestInChunks", Rule::Plain,
                  std::string(40, 'a') + "\0"s + std::string(9000, 'a'), "a", huge, 1000},
             Case{"AtTheConversionsLimit", Rule::Plain, std::string(1000, 'a'), "a", huge,
                  kReplacedChunkSize},
             Case{"DoubleByteRuns", Rule::DoubleByte, lead_content, "\xB1", huge.substr(0, 3001),
                  777},
             Case{"Utf16UnitsCutByTheLimit", Rule::Utf16, utf16_content, "a\0"s,
                  huge.substr(0, 5000), 333},
         }) {
        std::size_t expected_count = 0;
        const std::string expected =
            ReferenceReplace(c.content, c.find, c.replacement, MakeRule(c.rule), expected_count);
        StreamReplacer replacer(c.find, c.replacement, MakeRule(c.rule));
        // A second replacer is needed for the discarding output, because a replacer carries its
        // position and count from one Feed to the next.
        StreamReplacer counter(c.find, c.replacement, MakeRule(c.rule));
        ReplacedOutput discarding = ReplacedOutput::Discarding();
        std::string joined;
        std::size_t largest = 0;
        ByteBuffer buffer;
        // The callback must empty the chunk once it has copied it. Whatever is still in the buffer
        // after Finish has not been handed out, so it is measured and appended separately below.
        ReplacedOutput out(buffer, c.limit, [&](ByteBuffer& chunk) {
            largest = std::max(largest, chunk.size());
            joined += chunk.view();
            chunk.clear();
        });
        // Both replacers get the same piece. `substr` shortens the last one to what is left, while
        // `at` may step past the end, which ends the loop.
        for (std::size_t at = 0; at < c.content.size();) {
            const std::size_t piece = 1 + random() % 700;
            const std::string_view bytes = std::string_view(c.content).substr(at, piece);
            replacer.Feed(bytes, out);
            counter.Feed(bytes, discarding);
            at += piece;
        }
        replacer.Finish(out);
        counter.Finish(discarding);
        largest = std::max(largest, buffer.size());
        joined += buffer.view();
        EXPECT_LE(largest, c.limit) << c.name;
        // The sizes are compared on their own to give a readable figure; the contents go through
        // EXPECT_TRUE because EXPECT_EQ would print both strings, here up to megabytes.
        EXPECT_EQ(joined.size(), expected.size()) << c.name;
        EXPECT_TRUE(joined == expected) << c.name;
        EXPECT_EQ(replacer.Count(), expected_count) << c.name;
        EXPECT_EQ(counter.Count(), expected_count) << c.name;
    }
}

// Inputs that make a position-by-position search quadratic: long search texts whose
// occurrences overlap and are rejected one after the other.
struct AdversarialCase {
    const char* name;
    std::string content;
    std::string find;
    Rule rule;
};

// Takes a view with its length, so a unit such as "a\0"s keeps its zero byte. The text is copied,
// so the unit may be a temporary.
std::string Repeat(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// `units` sets the content's length and `find_units` that of the long search texts. In the first
// case the extra 0xB1 after "x" shifts the parity: the first B0 B1 has one lead byte before it,
// the next three, then five, so each is rejected only after a full match. The leading "Z" does the
// same for UTF-16 offsets.
std::vector<AdversarialCase> AdversarialCases(std::size_t units, std::size_t find_units) {
    return {
        // Every occurrence of (B0 B1)^k stands after an odd run of lead bytes.
        {"OddLeadRuns", "x\xB1" + Repeat("\xB0\xB1", units), Repeat("\xB0\xB1", find_units),
         Rule::DoubleByte},
        // One long line of double-byte text: every character boundary is a candidate.
        {"LongDoubleByteLine", Repeat("\xB0\xA1", units), "\xB0\xA1", Rule::DoubleByte},
        // Every occurrence of "a" units starts at an odd offset.
        {"OddUtf16Offsets", "Z" + Repeat("a\0"s, units), Repeat("a\0"s, find_units), Rule::Utf16},
        {"PeriodicPlain", Repeat("a", 2 * units), Repeat("a", find_units) + "b", Rule::Plain},
        // Every position passes the first-and-last-byte filter and fails in the middle.
        {"FilterFalseCandidates", Repeat("a", 2 * units),
         Repeat("a", find_units) + "b" + Repeat("a", find_units), Rule::Plain},
    };
}

// Counts bytes examined instead of measuring time, so the result does not depend on the machine's
// speed or load.
TEST(MatcherWork, StaysLinearOnAdversarialInputs) {
    const std::size_t units = 1 << 19;
    const std::size_t find_units = 1000;
    for (const AdversarialCase& c : AdversarialCases(units, find_units)) {
        StreamReplacer replacer(c.find, "R", MakeRule(c.rule));
        std::string result;
        replacer.Feed(c.content, result);
        replacer.Finish(result);
        // For OddLeadRuns the content has 1,048,578 bytes and the search text 2000, so the bound
        // is 6,303,468. Comparing all 2000 bytes at each of the half million candidates would take
        // about a billion.
        const std::size_t bound = 6 * (c.content.size() + c.find.size());
        EXPECT_LE(replacer.BytesExamined(), bound)
            << c.name << ": " << replacer.BytesExamined() << " bytes examined for "
            << c.content.size() << " bytes of content";
    }
}

// The same inputs fed in pieces, down to single bytes: carrying state across pieces must
// not bring the quadratic search back.
TEST(MatcherWork, StaysLinearInPiecesOfAnySize) {
    const std::size_t units = 1 << 17;
    const std::size_t find_units = 1000;
    std::mt19937 random(3);
    for (const AdversarialCase& c : AdversarialCases(units, find_units)) {
        // Single bytes, pieces shorter than most of the search texts, and pieces of up to 64 KiB.
        // The explicit std::size_t gives the list one element type.
        for (std::size_t max_piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
            const std::size_t examined =
                ReplaceInPieces(c.content, c.find, "R", c.rule, random, max_piece).bytes_examined;
            // Twice the factor allowed for content fed whole, which leaves room for bytes looked
            // at again where pieces meet. It still grows only with the input: 3,169,752 for the
            // 262,146 bytes of OddLeadRuns.
            const std::size_t bound = 12 * (c.content.size() + c.find.size());
            EXPECT_LE(examined, bound)
                << c.name << " in pieces up to " << max_piece << ": " << examined
                << " bytes examined for " << c.content.size() << " bytes of content";
        }
    }
}

// The two tests above check only the effort, so a matcher that skipped occurrences could pass
// them. Here the same patterns, at 300 units, must also give the right text.
TEST(MatcherWork, AdversarialResultsMatchReference) {
    for (const AdversarialCase& c : AdversarialCases(300, 7)) {
        std::size_t expected_count = 0;
        std::string expected =
            ReferenceReplace(c.content, c.find, "R", MakeRule(c.rule), expected_count);
        std::string actual = c.content;
        EXPECT_EQ(ReplaceAll(actual, c.find, "R", MakeRule(c.rule)), expected_count) << c.name;
        EXPECT_EQ(actual, expected) << c.name;
        std::mt19937 random(11);
        // With 7 units the long search texts have 8 to 15 bytes, so in pieces of up to 3 bytes an
        // occurrence spans at least three pieces.
        for (std::size_t max_piece : {1, 3, 16}) {
            EXPECT_EQ(ReplaceInPieces(c.content, c.find, "R", c.rule, random, max_piece).text,
                      expected)
                << c.name << " in pieces up to " << max_piece;
        }
    }
}

}  // namespace
}  // namespace quorvex
