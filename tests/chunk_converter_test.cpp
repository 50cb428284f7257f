// The chunk converter against ICU's whole-content conversion on random content cut at random
// places, and what it counts as lost.

#include "text/chunk_converter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "icu_reference.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::Hex;

// One conversion to test, without the code page, which the tests supply separately. The name ends
// up in generated test names, so it must stay unique in the table and hold only letters, digits
// and underscores, as GoogleTest requires.
struct Direction {
    const char* name;
    EncodingKind from;
    EncodingKind to;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Direction. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Direction& direction, std::ostream* out) {
    *out << direction.name;
}

// Later tests pick entries by position, kDirections[0] to kDirections[5], so reordering or
// inserting before those entries would silently pair their content with another conversion. Add
// new directions at the end.
const Direction kDirections[] = {
    {"AnsiToUtf8", ekAnsi, ekUtf8},       {"Utf8ToAnsi", ekUtf8, ekAnsi},
    {"Utf16ToUtf8", ekUtf16LE, ekUtf8},   {"Utf16ToAnsi", ekUtf16LE, ekAnsi},
    {"Utf16BEToUtf8", ekUtf16BE, ekUtf8}, {"Utf16BEToAnsi", ekUtf16BE, ekAnsi},
    {"AnsiToUtf16", ekAnsi, ekUtf16LE},   {"Utf8ToUtf16", ekUtf8, ekUtf16LE},
};

// ICU's name for the encoding, kept apart from the engine's own mapping on purpose.
std::string IcuName(EncodingKind kind, const CodePage& page) {
    // Only ekAnsi looks at the page. UTF-16LE breaks out to the return below the switch, so that
    // every path returns a value.
    switch (kind) {
        case ekAnsi:
            return page.ConverterName();
        case ekUtf8:
            return "UTF-8";
        case ekUtf16BE:
            return "UTF-16BE";
        case ekUtf16LE:
            break;
    }
    return "UTF-16LE";
}

// The page goes to both ends, because either side of a direction may be the ANSI one. Each call
// builds a new converter, which matters because unfinished bytes and loss counts carry over
// between Convert calls.
ChunkConverter ConverterFor(const Direction& direction, const CodePage& page,
                            ChunkConverter::Kernel kernel = ChunkConverter::Kernel::Best) {
    return ChunkConverter(Encoding::Of(direction.from, page), Encoding::Of(direction.to, page),
                          kernel);
}

struct Converted {
    std::string bytes;
    ConversionLosses losses;
};

// Hands the content over in pieces of 0 to max_piece bytes.
Converted ConvertInPieces(ChunkConverter converter, std::string_view content, std::size_t max_piece,
                          std::mt19937& random) {
    // Zero is a possible size, so empty pieces also arrive in the middle of a character and must
    // not disturb what the converter is holding.
    std::uniform_int_distribution<std::size_t> piece_size(0, max_piece);
    Converted out;
    // An empty piece leaves the content as it was and the loop draws again, so max_piece must be
    // at least 1 for content that isn't empty. Empty content skips the loop and reaches only the
    // closing call.
    while (!content.empty()) {
        const std::size_t size = std::min(piece_size(random), content.size());
        converter.Convert(content.substr(0, size), false, out.bytes);
        content.remove_prefix(size);
    }
    // The end is announced with no bytes attached, so a character still unfinished here has to be
    // resolved from the converter's own state. The losses are read after this call because such a
    // character counts only once the end is known.
    converter.Convert({}, true, out.bytes);
    out.losses = converter.losses();
    return out;
}

// Draws a range by weight, then a code point evenly within it. The result is never a surrogate,
// which Utf8Of depends on, as it would encode one without complaint.
char32_t RandomCodePoint(std::mt19937& random) {
    // Both ends are inclusive, so a range such as the line feed's can hold a single character.
    struct Range {
        int weight;
        char32_t first;
        char32_t last;
    };
    // The weights add up to 100 and so read as percentages, but the total is computed and they
    // need not. The wide ranges overlap narrower ones, so those characters turn up a little more
    // often than their own weight says.
    static const Range kRanges[] = {
        {35, 0x20, 0x7E}, {5, '\n', '\n'},       {30, 0x4E00, 0x9FA5},  {5, 0x3000, 0x303F},
        {5, 0xA0, 0x24F}, {4, 0xFF01, 0xFF5E},   {4, 0x1F600, 0x1F64F}, {4, 0x2000, 0x2BFF},
        {3, 0x0, 0xD7FF}, {3, 0xE000, 0x10FFFF}, {2, 0x3040, 0x30FF},
    };
    static const int total = [] {
        int sum = 0;
        for (const Range& range : kRanges) {
            sum += range.weight;
        }
        return sum;
    }();
    // Walks the table, taking off each weight passed. A pick of 40 gives 40 - 35 = 5, which is not
    // below 5, then 5 - 5 = 0, which is below 30, so the third range, 0x4E00 to 0x9FA5, is used.
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const Range& range : kRanges) {
        if (pick < range.weight) {
            char32_t code_point =
                std::uniform_int_distribution<char32_t>(range.first, range.last)(random);
            return code_point >= 0xD800 && code_point <= 0xDFFF ? 0xFFFD : code_point;
        }
        pick -= range.weight;
    }
    return 'x';
}

// Always writes the shortest form and doesn't check its argument: surrogates and values above
// 0x10FFFF are the caller's to avoid.
std::string Utf8Of(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        // The shift binds tighter than the OR. For 0xA2, 0xA2 >> 6 is 2 and the low six bits are
        // 0x22, giving C2 A2.
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // For 0x4E2D the three parts are 0x4, 0x38 and 0x2D, giving E4 B8 AD.
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        // For 0x1F600 the four parts are 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
        out += static_cast<char>(0xF0 | code_point >> 18);
        out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

// Bytes that start, continue or break characters of every source encoding: lead and trail
// bytes of the double-byte pages, UTF-8 leads with their narrow second-byte ranges, and the
// high bytes of UTF-16 surrogates.
const unsigned char kEdgeBytes[] = {0x00, 0x0A, 0x3D, 0x40, 0x41, 0x4E, 0x7F, 0x80, 0x81, 0x8F,
                                    0x90, 0x9F, 0xA0, 0xA1, 0xBF, 0xC0, 0xC2, 0xD8, 0xDB, 0xDC,
                                    0xDF, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};

std::string RandomContent(EncodingKind from, const CodePage& page, std::mt19937& random) {
    // About one content in eight is long; the others have a target of 0 to 2999 bytes, so empty
    // content occurs too.
    const std::size_t size = random() % 8 == 0 ? 40000 : random() % 3000;
    std::string content;
    switch (random() % 3) {
        case 0:
            for (std::size_t i = 0; i < size; ++i) {
                content += static_cast<char>(random());
            }
            return content;
        case 1:
            for (std::size_t i = 0; i < size; ++i) {
                // The table's elements are single bytes, so sizeof is also their number.
                content += static_cast<char>(kEdgeBytes[random() % sizeof kEdgeBytes]);
            }
            return content;
        default:
            break;
    }
    // Text written in the source encoding, with a few bytes broken.
    std::string utf8;
    // The size is counted in UTF-8 bytes and the last character may overshoot it by up to three.
    // Once encoded, the content can be longer or shorter: ASCII doubles in UTF-16.
    while (utf8.size() < size) {
        utf8 += Utf8Of(RandomCodePoint(random));
    }
    // ICU does the encoding, so the input doesn't depend on the converter being tested.
    content = from == ekUtf8 ? utf8 : IcuConvert(utf8, "UTF-8", IcuName(from, page));
    // Makes up to three edits. Emptiness is checked before each one, since an erase can remove the
    // last byte and the modulo below would then divide by zero.
    for (int edits = static_cast<int>(random() % 4); edits > 0 && !content.empty(); --edits) {
        const std::size_t at = random() % content.size();
        const char byte = static_cast<char>(kEdgeBytes[random() % sizeof kEdgeBytes]);
        // In UTF-16 either edit shifts every later byte by one, so the rest is read as quite
        // different units and the content may end in an odd byte.
        if (random() % 2 == 0) {
            content.insert(content.begin() + static_cast<std::ptrdiff_t>(at), byte);
        } else {
            content.erase(at, 1);
        }
    }
    return content;
}

class ChunkedAgainstIcu : public ::testing::TestWithParam<std::tuple<const char*, Direction>> {};

// Both ways of copying ASCII runs (vector and byte by byte) on the same content.
TEST_P(ChunkedAgainstIcu, AnySplitGivesIcusWholeConversion) {
    const CodePage page = CodePage::Open(std::get<0>(GetParam()));
    const Direction direction = std::get<1>(GetParam());
    // The fixed seed makes a failure repeatable. Content, piece limits and cuts all draw from this
    // one generator, so adding or removing a draw changes everything after it.
    std::mt19937 random(20261216);
    // A limit of 1 cuts inside every multi-byte character, while the largest lets long stretches
    // through in one call.
    const std::size_t kMaxPieces[] = {1, 2, 3, 5, 17, 4096, 70000};
    for (int round = 0; round < 120; ++round) {
        const std::string content = RandomContent(direction.from, page, random);
        const std::string expected =
            IcuConvert(content, IcuName(direction.from, page), IcuName(direction.to, page));
        const std::size_t max_piece = kMaxPieces[random() % std::size(kMaxPieces)];
        // The limit is the content's own length, but sizes are still drawn from zero up, so this
        // is usually a few large pieces rather than a single call.
        const Converted whole =
            ConvertInPieces(ConverterFor(direction, page), content, content.size(), random);
        const Converted pieces =
            ConvertInPieces(ConverterFor(direction, page), content, max_piece, random);
        // Draws its own cuts, which differ from those of the run before; the results must agree
        // all the same.
        const Converted scalar =
            ConvertInPieces(ConverterFor(direction, page, ChunkConverter::Kernel::Scalar), content,
                            max_piece, random);
        // Compared inside ASSERT_TRUE so that a failure prints only the hex prefixes below, not
        // whole contents of tens of thousands of bytes.
        ASSERT_TRUE(whole.bytes == expected)
            << "whole content " << Hex(content.substr(0, 200)) << "\nICU    "
            << Hex(expected.substr(0, 300)) << "\ntables " << Hex(whole.bytes.substr(0, 300));
        ASSERT_TRUE(pieces.bytes == expected)
            << "pieces of up to " << max_piece << " bytes of " << Hex(content.substr(0, 200));
        ASSERT_TRUE(scalar.bytes == expected) << "byte by byte, pieces of up to " << max_piece
                                              << " bytes of " << Hex(content.substr(0, 200));
        // ICU's output carries no loss counts, so here the runs are only held against each other;
        // CountsLosses checks the actual numbers.
        ASSERT_EQ(pieces.losses, whole.losses);
        ASSERT_EQ(scalar.losses, whole.losses);
    }
}

INSTANTIATE_TEST_SUITE_P(PagesAndDirections, ChunkedAgainstIcu,
                         ::testing::Combine(::testing::Values("936", "1252", "932"),
                                            ::testing::ValuesIn(kDirections)),
                         [](const ::testing::TestParamInfo<ChunkedAgainstIcu::ParamType>& info) {
                             // Gives names such as cp936_AnsiToUtf8.
                             return std::string("cp") + std::get<0>(info.param) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Every place a character can be cut, and a cut one finished by a later piece.
TEST(ChunkConverter, CharacterCutAtEveryPlaceIsFinishedByTheNextPiece) {
    const CodePage gbk = CodePage::Open("936");
    struct Case {
        Direction direction;
        std::string content;
        std::string expected;
    };
    // Literals are split where a letter like "a" would otherwise be read as part of the hex escape
    // before it. The s suffix keeps embedded zero bytes, at which a plain literal would end.
    const Case cases[] = {
        {kDirections[0],
         "\xD6\xD0"
         "a",
         "\xE4\xB8\xAD"
         "a"},
        {kDirections[1],
         "\xF0\x9F\x98\x80"
         "\xE4\xB8\xAD",
         "?\xD6\xD0"},
        {kDirections[2],
         "\x3D\xD8\x00\xDE"
         "a\0"s,
         "\xF0\x9F\x98\x80"
         "a"},
        {kDirections[4],
         "\xD8\x3D\xDE\x00"
         "\0a"s,
         "\xF0\x9F\x98\x80"
         "a"},
        {kDirections[5], "\x4E\x2D\0a\0b"s,
         "\xD6\xD0"
         "ab"},
    };
    for (const Case& c : cases) {
        // Both cuts include the two ends and may coincide, so any of the three pieces can be
        // empty. With D6 D0 61 and both cuts at 1, the lead byte D6 must survive an empty call
        // before D0 completes it.
        for (std::size_t cut = 0; cut <= c.content.size(); ++cut) {
            for (std::size_t second = cut; second <= c.content.size(); ++second) {
                ChunkConverter converter = ConverterFor(c.direction, gbk);
                std::string out;
                converter.Convert(std::string_view(c.content).substr(0, cut), false, out);
                converter.Convert(std::string_view(c.content).substr(cut, second - cut), false,
                                  out);
                converter.Convert(std::string_view(c.content).substr(second), true, out);
                // EXPECT rather than ASSERT, so one run lists every pair of cuts that fails.
                EXPECT_EQ(Hex(out), Hex(c.expected))
                    << c.direction.name << " cut at " << cut << " and " << second;
            }
        }
    }
}

struct LossCase {
    const char* name;
    const char* page;
    Direction direction;
    // A std::string rather than a pointer, so that UTF-16 content keeps its zero bytes.
    std::string content;
    ConversionLosses losses;  // substituted, best fit, undecodable
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

class CountsLosses : public ::testing::TestWithParam<LossCase> {};

TEST_P(CountsLosses, CountsEachCharacterOnceUnderItsFirstLoss) {
    const LossCase& c = GetParam();
    const CodePage page = CodePage::Open(c.page);
    ChunkConverter converter = ConverterFor(c.direction, page);
    std::string out;
    // Passing true ends the content in the same call, so a sequence cut short at the end is
    // already counted when the losses are read.
    converter.Convert(c.content, true, out);
    EXPECT_EQ(converter.losses().substituted, c.losses.substituted);
    EXPECT_EQ(converter.losses().best_fit, c.losses.best_fit);
    EXPECT_EQ(converter.losses().undecodable, c.losses.undecodable);
}

// In LoneSurrogatesAndOddByte the units are DC00, "a", D83D, "b" and a single byte 63: a trail
// without a lead, a lead without a trail and half a unit make three undecodable. In the fullwidth
// cases U+FF01 has a best fit, U+4E2D is substituted and "A" is exact, hence one of each.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountsLosses,
    ::testing::Values(
        LossCase{"NothingLost", "936", kDirections[1], "a\xE4\xB8\xAD\xE2\x82\xAC", {0, 0, 0}},
        // An emoji and U+FFFD itself have no GBK equivalent; the cent sign has a best fit.
        LossCase{"SubstitutedAndBestFit",
                 "936",
                 kDirections[1],
                 "\xF0\x9F\x98\x80\xC2\xA2\xEF\xBF\xBD\xC2\xA2",
                 {2, 2, 0}},
        // A stray continuation byte and a cut sequence are undecodable, not substituted,
        // though GBK writes their U+FFFD as "?".
        LossCase{"BrokenUtf8IsUndecodable",
                 "936",
                 kDirections[1],
                 "\x80"
                 "a\xE4\xB8",
                 {0, 0, 2}},
        LossCase{"IllegalAndCutGbk", "936", kDirections[0], "\x81 \xD6", {0, 0, 2}},
        // ICU's substitution leaves out a zero width space rather than write "?".
        LossCase{"DroppedDefaultIgnorableCountsAsSubstituted",
                 "936",
                 kDirections[1],
                 "a\xE2\x80\x8B"
                 "b",
                 {1, 0, 0}},
        LossCase{"IllegalTrailByte",
                 "936",
                 kDirections[0],
                 "\x81\x7F"
                 "a",
                 {0, 0, 1}},
        LossCase{"LoneSurrogatesAndOddByte",
                 "936",
                 kDirections[2],
                 "\x00\xDC"
                 "a\0"
                 "\x3D\xD8"
                 "b\0"
                 "c"s,
                 {0, 0, 3}},
        LossCase{"BigEndianLoneSurrogatesAndOddByte",
                 "936",
                 kDirections[4],
                 "\xDC\x00"
                 "\0a"
                 "\xD8\x3D"
                 "\0b"
                 "c"s,
                 {0, 0, 3}},
        LossCase{"FullwidthToLatin1BestFit",
                 "1252",
                 kDirections[3],
                 "\x01\xFF\x2D\x4E"
                 "A\0"s,
                 {1, 1, 0}},
        LossCase{"BigEndianFullwidthToLatin1BestFit",
                 "1252",
                 kDirections[5],
                 "\xFF\x01\x4E\x2D"
                 "\0A"s,
                 {1, 1, 0}},
        LossCase{
            "UnicodeTargetsLoseNothing", "936", kDirections[2], "\x3D\xD8\x00\xDE"s, {0, 0, 0}},
        LossCase{"BigEndianUnicodeTargetsLoseNothing",
                 "936",
                 kDirections[4],
                 "\xD8\x3D\xDE\x00"s,
                 {0, 0, 0}}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex
