/*
 * Checks how a code page is opened from a number, a converter name or the QUORVEX_CODEPAGE
 * environment variable, and what the opened page then reports. The tests compare its lead-byte
 * table with its flags and labels, since a page that opens under the right label could still carry
 * the wrong table. Names that cannot be used must throw EEncodingError. The environment tests
 * change state shared by the whole process, so they run on a fixture that clears it.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

int CountLeadBytes(const CodePage& page) {
    int count = 0;
    for (bool lead : page.LeadBytes()) {
        count += lead ? 1 : 0;
    }
    return count;
}

TEST(CodePage, Gbk936LeadBytesAre81ToFE) {
    CodePage page = CodePage::Open("936");
    ASSERT_TRUE(page.HasLeadBytes());
    for (int byte = 0; byte < 256; ++byte) {
        // Both ends are exclusive of their neighbours: 0x80 and 0xFF must be false, which leaves
        // 126 lead bytes.
        EXPECT_EQ(page.LeadBytes()[byte], byte >= 0x81 && byte <= 0xFE) << byte;
    }
    EXPECT_EQ(page.Label(), "code page 936");
}

TEST(CodePage, OpensWindowsNumbersAndIcuNames) {
    struct Case {
        const char* name;
        bool double_byte;
    };
    for (Case c : {Case{"950", true}, Case{"932", true}, Case{"1252", false}, Case{"Big5", true},
                   Case{"ISO-8859-1", false}}) {
        CodePage page = CodePage::Open(c.name);
        EXPECT_EQ(page.HasLeadBytes(), c.double_byte) << c.name;
        // The flag and the table must agree: a single-byte page such as 1252 has to count 0
        // entries, not merely report false.
        EXPECT_EQ(CountLeadBytes(page) > 0, c.double_byte) << c.name;
    }
    // Each name reaches its own table: 932's lead bytes leave out the katakana bytes that
    // 950's take in.
    const CodePage shift_jis = CodePage::Open("932");
    const CodePage big5 = CodePage::Open("950");
    EXPECT_TRUE(shift_jis.LeadBytes()[0x81]);
    EXPECT_FALSE(shift_jis.LeadBytes()[0xB0]);
    EXPECT_TRUE(big5.LeadBytes()[0xB0]);
}

TEST(CodePage, UnknownOrNonByteCodePagesAreErrors) {
    // Byte matching needs ASCII where ASCII is and no character longer than two bytes, but
    // for GB18030's four-byte ones: UTF-16, EBCDIC (37), shift-state encodings and EUC-JP
    // (three-byte characters) are refused.
    for (const char* name :
         {"no-such-code-page", "99999", "UTF-16LE", "37", "ISO-2022-JP", "EUC-JP", "UTF-32"}) {
        EXPECT_THROW(CodePage::Open(name), EEncodingError) << name;
    }
}

TEST(CodePage, Gb18030OpensByNumberAndName) {
    struct Case {
        const char* name;
        const char* label;
    };
    for (Case c : {Case{"54936", "code page 54936"}, Case{"gb18030", "gb18030"},
                   Case{"GB18030", "GB18030"}}) {
        const CodePage page = CodePage::Open(c.name);
        // However the page was asked for, the converter is the same; the label instead keeps the
        // caller's spelling, so "GB18030" stays in capitals, and a number gets "code page " before
        // it.
        EXPECT_EQ(page.ConverterName(), "gb18030") << c.name;
        EXPECT_EQ(page.Label(), c.label);
        EXPECT_TRUE(page.HasFourByteSequences()) << c.name;
        ASSERT_TRUE(page.HasLeadBytes()) << c.name;
        for (int byte = 0; byte < 256; ++byte) {
            // This is the same range as for 936, so the table cannot tell the two apart; only
            // HasFourByteSequences does.
            EXPECT_EQ(page.LeadBytes()[byte], byte >= 0x81 && byte <= 0xFE) << byte;
        }
    }
    EXPECT_FALSE(CodePage::Open("936").HasFourByteSequences());
}

class CodePageEnvironment : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a value set by one test never reaches the next.
    void TearDown() override { ::unsetenv("QUORVEX_CODEPAGE"); }
};

TEST_F(CodePageEnvironment, DefaultsTo936) {
    ::unsetenv("QUORVEX_CODEPAGE");
    EXPECT_EQ(CodePage::FromEnvironment().Label(), "code page 936");
    ::setenv("QUORVEX_CODEPAGE", "", 1);
    // A variable that is set but empty counts as unset, not as an unknown name.
    EXPECT_EQ(CodePage::FromEnvironment().Label(), "code page 936");
}

TEST_F(CodePageEnvironment, TakesTheNamedCodePage) {
    ::setenv("QUORVEX_CODEPAGE", "1252", 1);
    CodePage page = CodePage::FromEnvironment();
    EXPECT_EQ(page.Label(), "code page 1252");
    EXPECT_FALSE(page.HasLeadBytes());
}

TEST_F(CodePageEnvironment, UnknownNameIsAnErrorNamingTheVariable) {
    ::setenv("QUORVEX_CODEPAGE", "klingon", 1);
    try {
        CodePage::FromEnvironment();
        FAIL() << "no error for an unknown code page";
    } catch (const EEncodingError& error) {
        // The whole message is compared, so rewording it means changing this line too.
        EXPECT_STREQ(error.what(), "Unknown code page \"klingon\" in QUORVEX_CODEPAGE");
    }
}

}  // namespace
}  // namespace quorvex
