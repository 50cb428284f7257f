#include "search/replace.h"

#include <gtest/gtest.h>

#include "base/stream_errors.h"
#include "search/occurrence_filter.h"
#include "test_files.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::Hex;

class ReplaceInContentTest : public ::testing::Test {
  protected:
    std::string Replace(std::string content, EncodingKind kind, std::u16string find,
                        std::u16string replacement, std::size_t* count = nullptr) {
        std::size_t replaced =
            testing::ReplaceInContent(content, Encoding::Of(kind, gbk_), {{find, replacement}});
        if (count != nullptr) {
            *count = replaced;
        }
        return content;
    }
    const CodePage gbk_ = CodePage::Open("936");
};

TEST_F(ReplaceInContentTest, AnsiContentUsesCodePageBytesAndDoubleByteCheck) {
    EXPECT_EQ(Hex(Replace("\xD6\xD0\xCE\xC4", ekAnsi, u"中", u"X")), Hex("X\xCE\xC4"));
    // "形" is D0 CE in GBK: here it is only the second byte of 中 and the first of 文.
    EXPECT_EQ(Hex(Replace("\xD6\xD0\xCE\xC4", ekAnsi, u"形", u"X")), Hex("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(Hex(Replace("\xD6\xD0"
                          "a",
                          ekAnsi, u"a", u"X")),
              Hex("\xD6\xD0"
                  "X"));
}

TEST_F(ReplaceInContentTest, Utf8ContentMatchedOnUtf8Bytes) {
    // 中文 in UTF-8; the search text 文 is found as a whole character.
    EXPECT_EQ(Hex(Replace("\xE4\xB8\xAD\xE6\x96\x87", ekUtf8, u"文", u"X")), Hex("\xE4\xB8\xAD"
                                                                                 "X"));
    EXPECT_EQ(Replace("\xF0\x9F\x98\x80!", ekUtf8, u"😀", u"☺"), "\xE2\x98\xBA!");
}

// The search and replacement texts are encoded in the content's byte order; a zero unit
// ends replacing in both.
TEST_F(ReplaceInContentTest, Utf16ContentMatchedOnWholeUnits) {
    struct Case {
        EncodingKind kind;
        std::string content;
        std::u16string find;
        std::u16string replacement;
        std::string replaced;
    };
    const Case cases[] = {
        // Units U+6130 U+4E00 hold the bytes of "a" (61 00 or 00 61) at an odd offset only.
        {ekUtf16LE, "\x30\x61\x00\x4E"s, u"a", u"X", "\x30\x61\x00\x4E"s},
        {ekUtf16BE, "\x61\x30\x4E\x00"s, u"a", u"X", "\x61\x30\x4E\x00"s},
        {ekUtf16BE, "\x4E\x00\x61\x30"s, u"a", u"X", "\x4E\x00\x61\x30"s},
        {ekUtf16LE, "a\0b\0\0\0b\0"s, u"b", u"中", "a\0\x2D\x4E\0\0b\0"s},
        {ekUtf16BE, "\0a\0b\0\0\0b"s, u"b", u"中", "\0a\x4E\x2D\0\0\0b"s},
        // The little-endian bytes of 中 are no occurrence in big-endian content.
        {ekUtf16BE, "\x2D\x4E\x4E\x2D"s, u"中", u"😀", "\x2D\x4E\xD8\x3D\xDE\x00"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Replace(c.content, c.kind, c.find, c.replacement)), Hex(c.replaced))
            << Hex(c.content) << " as " << int{c.kind};
    }
}

TEST_F(ReplaceInContentTest, SearchTextTheCodePageLacksNeverMatches) {
    std::size_t count = 1;
    // Never a search for the substitution character.
    EXPECT_EQ(Replace("a?b", ekAnsi, u"😀", u"X", &count), "a?b");
    EXPECT_EQ(count, 0u);
}

TEST_F(ReplaceInContentTest, ReplacementTheCodePageLacksIsAnError) {
    try {
        Replace("abc", ekAnsi, u"b", u"x😀");
        FAIL() << "no error";
    } catch (const EEncodingError& error) {
        EXPECT_STREQ(error.what(),
                     "The replacement text's character \"😀\" (U+1F600) does not exist in code "
                     "page 936");
    }
    // The same replacement is fine where the content's encoding holds it.
    EXPECT_EQ(Replace("abc", ekUtf8, u"b", u"😀"),
              "a\xF0\x9F\x98\x80"
              "c");
}

TEST_F(ReplaceInContentTest, EmptySearchTextChangesNothingEvenWithUnencodableReplacement) {
    EXPECT_EQ(Replace("abc", ekAnsi, u"", u"😀"), "abc");
}

// The filter that lets a walk leave a file unopened must never say "none" where replacing,
// in any encoding the file may turn out to have, replaces something.
TEST_F(ReplaceInContentTest, OccurrenceFilterNeverMissesWhatReplacingFinds) {
    const std::u16string finds[] = {u"中", u"形", u"a", u"中a", u"\u00e9", u"😀"};
    const std::string contents[] = {
        "",
        "plain ascii",
        "\xD6\xD0\xCE\xC4",           // 中文 in GBK; 形 only across its characters
        "\xE4\xB8\xAD\xE6\x96\x87",   // 中文 in UTF-8
        "\xFF\xFE\x2D\x4E\x61\x00"s,  // 中a in UTF-16LE
        "\xFE\xFF\x4E\x2D\x00\x61"s,  // 中a in UTF-16BE
        "\xFE\xFF\xD8\x3D\xDE\x00"s,  // 😀 in UTF-16BE
        "\xEF\xBB\xBF\xC3\xA9",       // é in UTF-8 with its mark
        "\xF0\x9F\x98\x80 \xA8\xA6",  // 😀 in UTF-8, é in GBK
        "\x00\xD6\xD0\x00"s,          // a zero byte before 中
    };
    for (const std::u16string& find : finds) {
        const OccurrenceFilter filter({{find, u"x"}}, gbk_);
        ASSERT_TRUE(filter.Usable());
        for (const std::string& content : contents) {
            if (filter.MightOccur(content)) {
                continue;
            }
            for (EncodingKind kind : {ekAnsi, ekUtf8, ekUtf16LE, ekUtf16BE}) {
                std::size_t count = 0;
                Replace(content, kind, find, u"x", &count);
                EXPECT_EQ(count, 0u) << Hex(content) << " as " << kind;
            }
        }
    }
    EXPECT_TRUE(OccurrenceFilter({{u"中", u"x"}}, gbk_).MightOccur("\xD6\xD0\xCE\xC4"));
    EXPECT_FALSE(OccurrenceFilter({{u"", u"x"}}, gbk_).MightOccur("anything"));
    // Converting an ANSI file with a replacement GBK lacks fails: the filter must not hide it.
    EXPECT_FALSE(OccurrenceFilter({{u"中", u"😀"}}, gbk_).Usable());
}

}  // namespace
}  // namespace quorvex
