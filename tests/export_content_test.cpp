/*
 * Runs content in a known encoding through ExportContent and compares the bytes that come out with
 * expected ones. A table of cases, all read with code page 936, covers the pairs of source
 * encoding and export format, along with damaged, empty and odd-length input. The separate tests
 * after it take what a table row cannot show well: input long enough to be converted in chunks,
 * other code pages, and a comparison with ICU over a wide range of characters. Each test opens its
 * own code page and shares nothing but the constant sample strings.
 */
#include "text/export_content.h"

#include <gtest/gtest.h>

#include "icu_reference.h"
#include "test_files.h"
#include "text/code_page.h"
#include "text/transcode.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::ExportContent;
using testing::Hex;
using testing::OutputBytes;

// "中文" in the four encodings.
const std::string kGbk = "\xD6\xD0\xCE\xC4";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
// Low byte first: 2D 4E is U+4E2D and 87 65 is U+6587. The samples carry no byte order mark, so a
// case that expects one in the output puts it in front itself.
const std::string kUtf16 = "\x2D\x4E\x87\x65";
const std::string kUtf16Be = "\x4E\x2D\x65\x87";

// One row of the table: content, read as kind and exported as format, must give written. A literal
// with a zero byte needs the s suffix, since a std::string made from a plain literal ends at the
// first zero.
struct ExportCase {
    const char* name;
    EncodingKind kind;
    ExportFormat format;
    std::string content;
    std::string written;  // mark and body
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExportCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportTable : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportTable, WritesTheChosenEncoding) {
    const ExportCase& c = GetParam();
    const CodePage gbk = CodePage::Open("936");
    OutputBytes out = ExportContent(c.content, c.kind, c.format, gbk);
    // Mark and body are compared as one run of bytes, so a mark that is missing, or that appears
    // in both, fails the case. Hex keeps unprintable bytes readable in the message.
    EXPECT_EQ(Hex(std::string(out.mark) + out.body), Hex(c.written));
}

// The lambda at the end turns each name into part of the test's name, so names must be unique and
// hold only letters, digits and underscores. Some literals are split because a hex escape takes in
// every hex digit after it: "\xFEa" would be read as one escape. Input that cannot be converted
// gives "?" in an ANSI export and EF BF BD, which is U+FFFD, in a UTF-8 one; the cut-off E4 B8
// gives a single "?", not one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportTable,
    ::testing::Values(
        ExportCase{"AnsiKept", ekAnsi, ExportFormat::Keep, kGbk, kGbk},
        ExportCase{"AnsiToAnsi", ekAnsi, ExportFormat::Ansi, kGbk, kGbk},
        ExportCase{"AnsiToUtf8", ekAnsi, ExportFormat::Utf8, kGbk, kUtf8},
        ExportCase{"Utf8KeptWithoutMark", ekUtf8, ExportFormat::Keep, kUtf8, kUtf8},
        ExportCase{"Utf8ToAnsi", ekUtf8, ExportFormat::Ansi, kUtf8, kGbk},
        ExportCase{"Utf8ToUtf8", ekUtf8, ExportFormat::Utf8, kUtf8, kUtf8},
        ExportCase{"Utf16KeptWithItsMark", ekUtf16LE, ExportFormat::Keep, kUtf16,
                   "\xFF\xFE" + kUtf16},
        ExportCase{"Utf16KeepsTrailingOddByte", ekUtf16LE, ExportFormat::Keep, "a\0x"s,
                   "\xFF\xFE"
                   "a\0x"s},
        ExportCase{"Utf16ToAnsi", ekUtf16LE, ExportFormat::Ansi, kUtf16, kGbk},
        ExportCase{"Utf16ToUtf8", ekUtf16LE, ExportFormat::Utf8, kUtf16, kUtf8},
        ExportCase{"Utf16BEKeptWithItsMark", ekUtf16BE, ExportFormat::Keep, kUtf16Be,
                   "\xFE\xFF" + kUtf16Be},
        // A lone surrogate too: kept bytes are never decoded.
        ExportCase{"Utf16BEKeepsLoneSurrogateAndTrailingOddByte", ekUtf16BE, ExportFormat::Keep,
                   "\xDC\x00\0x"s,
                   "\xFE\xFF"
                   "\xDC\x00\0x"s},
        ExportCase{"Utf16BEToAnsi", ekUtf16BE, ExportFormat::Ansi, kUtf16Be, kGbk},
        ExportCase{"Utf16BEToUtf8", ekUtf16BE, ExportFormat::Utf8, kUtf16Be, kUtf8},
        ExportCase{"Utf16BEPairToUtf8", ekUtf16BE, ExportFormat::Utf8, "\xD8\x3D\xDE\x00\0a"s,
                   "\xF0\x9F\x98\x80"
                   "a"},
        ExportCase{"Utf16BEOddLastByteBecomesReplacementCharacter", ekUtf16BE, ExportFormat::Utf8,
                   "\0a\x4E"s, "a\xEF\xBF\xBD"},
        ExportCase{"EmptyStaysEmpty", ekUtf8, ExportFormat::Ansi, "", ""},
        ExportCase{"FourByteCharacterBecomesDefaultCharacter", ekUtf8, ExportFormat::Ansi,
                   "a\xF0\x9F\x98\x80" + kUtf8, "a?" + kGbk},
        ExportCase{"TruncatedUtf8AtEndBecomesSubstitute", ekUtf8, ExportFormat::Ansi,
                   kUtf8 + "\xE4\xB8", kGbk + "?"},
        ExportCase{"StrayContinuationByteBecomesSubstitute", ekUtf8, ExportFormat::Ansi,
                   "a\x80" + kUtf8, "a?" + kGbk},
        ExportCase{"InvalidByteInUtf8BecomesSubstitute", ekUtf8, ExportFormat::Ansi,
                   kUtf8 + "\xFF" + "b", kGbk + "?b"},
        ExportCase{"IllegalAnsiSequenceBecomesReplacementCharacter", ekAnsi, ExportFormat::Utf8,
                   "a\x81 b", "a\xEF\xBF\xBD b"},
        ExportCase{"TruncatedAnsiCharacterBecomesReplacementCharacter", ekAnsi, ExportFormat::Utf8,
                   "a\x81", "a\xEF\xBF\xBD"},
        // Each byte 80 (the euro sign) takes three bytes in UTF-8, more than first reserved.
        ExportCase{"OutputLargerThanFirstReserved", ekAnsi, ExportFormat::Utf8,
                   std::string(300, '\x80'),
                   [] {
                       std::string euros;
                       // The count must match the 300 input bytes above, which makes 900 bytes of
                       // expected output.
                       for (int i = 0; i < 300; ++i)
                           euros += "\xE2\x82\xAC";
                       return euros;
                   }()},
        ExportCase{"ZeroBytesConverted", ekAnsi, ExportFormat::Utf8, kGbk + "\0"s + kGbk,
                   kUtf8 + "\0"s + kUtf8},
        // One mark, whatever the file had; UTF-16LE always with its own.
        ExportCase{"AnsiToUtf8WithMark", ekAnsi, ExportFormat::Utf8Bom, kGbk,
                   "\xEF\xBB\xBF" + kUtf8},
        ExportCase{"Utf8ToUtf8WithMark", ekUtf8, ExportFormat::Utf8Bom, kUtf8,
                   "\xEF\xBB\xBF" + kUtf8},
        ExportCase{"Utf16BEToUtf8WithMark", ekUtf16BE, ExportFormat::Utf8Bom, kUtf16Be,
                   "\xEF\xBB\xBF" + kUtf8},
        ExportCase{"AnsiToUtf16", ekAnsi, ExportFormat::Utf16LE, kGbk, "\xFF\xFE" + kUtf16},
        ExportCase{"Utf16KeptAsUtf16", ekUtf16LE, ExportFormat::Utf16LE, kUtf16,
                   "\xFF\xFE" + kUtf16},
        ExportCase{"Utf16BEToUtf16", ekUtf16BE, ExportFormat::Utf16LE, kUtf16Be,
                   "\xFF\xFE" + kUtf16},
        ExportCase{"Utf8PairToUtf16", ekUtf8, ExportFormat::Utf16LE, "\xF0\x9F\x98\x80",
                   "\xFF\xFE\x3D\xD8\x00\xDE"s},
        ExportCase{"Utf8ToGb18030KeepsEveryCharacter", ekUtf8, ExportFormat::Gb18030,
                   kUtf8 + "\xF0\x9F\x98\x80\xE2\x9C\x93",
                   kGbk + "\x94\x39\xFC\x36\x81\x37\xBD\x37"},
        ExportCase{"AnsiToGb18030", ekAnsi, ExportFormat::Gb18030, kGbk, kGbk}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Long enough to be converted in several chunks, with a surrogate pair across every chunk
// boundary, in both byte orders.
TEST(ExportContent, Utf16PairsAcrossChunksStayWhole) {
    // The same two pieces of text in one byte order, so that a single loop body tests both.
    struct Order {
        EncodingKind kind;
        std::string a;
        std::string pair;  // U+1F600
    };
    for (const Order& order : {Order{ekUtf16LE, "a\0"s, "\x3D\xD8\x00\xDE"s},
                               Order{ekUtf16BE, "\0a"s, "\xD8\x3D\xDE\x00"s}}) {
        // The leading "a" takes two bytes and shifts every pair off the multiples of four. The
        // first pair fills bytes 2 to 5, the next 6 to 9, so a cut at byte 4, 8 or any later
        // multiple of four falls between the two halves of a pair.
        std::string utf16 = order.a;
        std::string utf8 = "a";
        // Gives 400,002 bytes of UTF-16 and 400,001 bytes of UTF-8.
        for (int i = 0; i < 100000; ++i) {
            utf16 += order.pair;
            utf8 += "\xF0\x9F\x98\x80";
        }
        OutputBytes out =
            ExportContent(utf16, order.kind, ExportFormat::Utf8, CodePage::Open("936"));
        // EXPECT_EQ would print both long strings on a failure, so only the result of the
        // comparison is tested.
        EXPECT_TRUE(out.body == utf8)
            << "the pairs were not carried across chunks whole, kind " << int{order.kind};
    }
}

// Code page 65001 makes ANSI text UTF-8: kept as it is where the export is UTF-8 (bytes
// that are no UTF-8 included), converted as UTF-8 from UTF-16LE.
TEST(ExportContent, CodePage65001IsUtf8) {
    const CodePage utf8_page = CodePage::Open("65001");
    // FF cannot occur in UTF-8, so a decoding step on the way would have replaced it.
    OutputBytes out = ExportContent("a\xFF" + kUtf8, ekAnsi, ExportFormat::Utf8, utf8_page);
    EXPECT_EQ(Hex(out.body), Hex("a\xFF" + kUtf8));
    EXPECT_EQ(out.losses, ConversionLosses{});
    // From here the source is not ANSI. The UTF-16 samples need a real conversion, in which 2D 4E
    // becomes E4 B8 AD, while the UTF-8 sample at the end must come out as it went in.
    out = ExportContent(kUtf16, ekUtf16LE, ExportFormat::Ansi, utf8_page);
    EXPECT_EQ(Hex(out.body), Hex(kUtf8));
    out = ExportContent(kUtf16Be, ekUtf16BE, ExportFormat::Ansi, utf8_page);
    EXPECT_EQ(Hex(out.body), Hex(kUtf8));
    out = ExportContent(kUtf8, ekUtf8, ExportFormat::Ansi, utf8_page);
    EXPECT_EQ(Hex(out.body), Hex(kUtf8));
}

TEST(ExportContent, FollowsTheConfiguredCodePage) {
    const CodePage latin = CodePage::Open("1252");
    // E9 is U+00E9 in code page 1252, which UTF-8 writes as C3 A9.
    OutputBytes out = ExportContent("caf\xE9", ekAnsi, ExportFormat::Utf8, latin);
    EXPECT_EQ(Hex(out.body), Hex("caf\xC3\xA9"));
    // Neither character exists in code page 1252. Each becomes one "?", so six bytes of UTF-8
    // shrink to two.
    out = ExportContent(kUtf8, ekUtf8, ExportFormat::Ansi, latin);
    EXPECT_EQ(out.body, "??");
}

// The GB18030 export writes what ICU's gb18030 converter writes, for every character of the
// planes people write in and beyond.
TEST(ExportContent, Gb18030IsIcusGb18030) {
    std::string utf8;
    // Takes every code point from 20 up to 3000 hex, then every 37th below 30000 hex. This keeps
    // the text short and still reaches planes 1 and 2, where GB18030 needs four bytes for a
    // character.
    for (char32_t c = 0x20; c < 0x30000; c += c < 0x3000 ? 1 : 37) {
        // Surrogates are not characters and have no valid UTF-8 form, so they cannot be part of
        // the source text.
        if (c >= 0xD800 && c < 0xE000) {
            continue;
        }
        utf8 += Utf8FromCodePoint(c);
    }
    const CodePage gbk = CodePage::Open("936");
    const OutputBytes out = ExportContent(utf8, ekUtf8, ExportFormat::Gb18030, gbk);
    EXPECT_EQ(out.mark, "");
    EXPECT_TRUE(out.body == IcuConvert(utf8, "UTF-8", "gb18030")) << "differs from ICU";
}

}  // namespace
}  // namespace quorvex
