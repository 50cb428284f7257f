// Patterns on decoded text: held to PCRE2's own global substitution of the whole text, for
// every encoding and every piece size, and to what whole words, case and bytes that are no
// text must come to.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/piece_size.h"
#include "icu_reference.h"
#include "search/pattern_errors.h"
#include "search/pattern_set.h"
#include "search/replace.h"
#include "test_files.h"
#include "text/code_page.h"
#include "text/encoding.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

std::u16string Utf16(std::string_view utf8) {
    return Utf16FromUtf8(utf8);
}

using testing::Gbk;
const CodePage& Big5() {
    static const CodePage page = CodePage::Open("950");
    return page;
}

struct NamedEncoding {
    const char* name;
    Encoding encoding;
};

std::vector<NamedEncoding> AllEncodings() {
    return {{"UTF-8", Encoding::Utf8()},
            {"UTF-16LE", Encoding::Utf16LE()},
            {"UTF-16BE", Encoding::Utf16BE()},
            {"GBK", Encoding::Ansi(Gbk())},
            {"GB18030", Encoding::Ansi(CodePage::Gb18030())},
            {"Big5", Encoding::Ansi(Big5())}};
}

std::string IcuName(const Encoding& encoding) {
    return encoding.BytesForm() == Encoding::Form::Utf8 ? "UTF-8" : encoding.IcuName();
}

MatchOptions Regex() {
    MatchOptions options;
    options.regex = true;
    return options;
}

std::shared_ptr<const PatternSet> Patterns(const SearchPairs& pairs, const MatchOptions& options) {
    return std::make_shared<const PatternSet>(pairs, options);
}

// The content replaced `piece` bytes at a time.
std::string Streamed(const std::shared_ptr<const PatternSet>& patterns, const Encoding& encoding,
                     std::string_view content, std::size_t piece) {
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(encoding, patterns);
    std::string out;
    for (std::size_t at = 0; at < content.size(); at += piece) {
        replacer->Feed(content.substr(at, piece), out);
    }
    replacer->Finish(out);
    return out;
}

// PCRE2's global substitution of the whole text, as UTF-8.
std::string WholeTextSubstitution(const std::string& pattern, const std::string& replacement,
                                  const std::string& text) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE, &error, &offset, context);
    pcre2_compile_context_free(context);
    EXPECT_NE(code, nullptr) << pattern;
    std::string out(text.size() * 8 + 256, '\0');
    PCRE2_SIZE size = out.size();
    const int result = pcre2_substitute(
        code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_UNSET_EMPTY, nullptr,
        nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
    pcre2_code_free(code);
    EXPECT_GE(result, 0) << pattern;
    out.resize(size);
    return out;
}

struct SubstitutionCase {
    const char* pattern;
    const char* replacement;
};

// Texts in simplified and traditional hanzi, with digits, spaces at line ends, CRLF and
// letters in several scripts; each is used in the encodings that hold it.
const char* const kTexts[] = {
    "价格是 100 元，的确的好的中文。  \r\n第二行 25 元 ok   \n2024-05-06 日期\n"
    "hello wörld ÀÉÎ ａｂｃ ＡＢＣ foo foobar\nab\nabc aab abcd\n的\nⅱⅰ ǅ\n",
    "繁體中文的字，價格 300 元。\n  空白行  \n結尾的字",
};

const SubstitutionCase kSubstitutions[] = {
    {"的(\\p{Han})", "之$1"},
    {"(\\d+) 元", "$1 yuan"},
    {"[\\x{4e00}-\\x{9fa5}]+", "[$0]"},
    {"^\\s+|\\s+$", ""},
    {"x*", "-"},
    {"(?<=中)文", "X"},
    {"\\bfoo\\b", "bar"},
    {"b\\nab", "<$0>"},
    {"(?<y>\\d{4})-(?<m>\\d\\d)", "${m}/${y}"},
    {"(\\w+)", "\\u$1"},
    {"(\\w)(\\w*)", "\\U$1\\E\\L$2"},
    {".", "<$0>"},
    {"$", ";"},
    {"^", ">"},
    {"\\R", "|"},
    {"(a|ab)(c|bcd)(d*)", "[$1|$2|$3]"},
    {"(?i)ＡＢＣ|wÖrld", "$$"},
    {"。|，", "\\n\\t\\\\"},
};

TEST(PatternReplacer, MatchesPcre2sWholeTextSubstitutionInEveryEncodingAtEveryPieceSize) {
    std::set<std::string> held_to_it;
    for (const NamedEncoding& named : AllEncodings()) {
        for (const char* text : kTexts) {
            const std::string content = IcuConvert(text, "UTF-8", IcuName(named.encoding));
            if (IcuConvert(content, IcuName(named.encoding), "UTF-8") != text) {
                continue;  // the encoding lacks some of its characters
            }
            held_to_it.insert(named.name);
            for (const SubstitutionCase& c : kSubstitutions) {
                const auto patterns = Patterns({{Utf16(c.pattern), Utf16(c.replacement)}}, Regex());
                const std::string expected =
                    IcuConvert(WholeTextSubstitution(c.pattern, c.replacement, text), "UTF-8",
                               IcuName(named.encoding));
                for (const std::size_t piece : {1, 2, 3, 5, 8, 13, 64, 4096}) {
                    ASSERT_EQ(Streamed(patterns, named.encoding, content, piece), expected)
                        << named.name << " /" << c.pattern << "/ -> " << c.replacement
                        << " in pieces of " << piece << " of \"" << text << "\"";
                }
            }
        }
    }
    // Every encoding holds one of the texts whole.
    EXPECT_EQ(held_to_it.size(), AllEncodings().size());
}

TEST(PatternReplacer, SeveralPatternsEarliestFirstThenInOrderNeverSearchingReplacedText) {
    struct Case {
        SearchPairs pairs;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // The earliest match wins, whichever pattern it is.
        {{{u"b+", u"B"}, {u"a", u"A"}}, "aabbba", "AABA"},
        // At the same place the first in order, even where a later one is longer.
        {{{u"中", u"1"}, {u"中文", u"2"}}, "中文中", "1文1"},
        {{{u"中文", u"2"}, {u"中", u"1"}}, "中文中", "21"},
        // What a replacement wrote is not searched again.
        {{{u"a", u"b"}, {u"b", u"c"}}, "ab", "bc"},
        // An empty match, then a longer one at the same place from another pattern.
        {{{u"x*", u"-"}, {u"y", u"Y"}}, "y", "-Y-"},
    };
    for (const Case& c : cases) {
        const auto patterns = Patterns(c.pairs, Regex());
        for (const std::size_t piece : {1, 2, 64}) {
            EXPECT_EQ(Streamed(patterns, Encoding::Utf8(), c.text, piece), c.expected)
                << c.text << " in pieces of " << piece;
        }
    }
}

// Content in an encoding and what the patterns make of it, at every piece size.
struct EncodedCase {
    const char* name;
    Encoding encoding;
    std::string content;
    std::string expected;
};

void ExpectAtEveryPieceSize(const std::shared_ptr<const PatternSet>& patterns,
                            const EncodedCase& c) {
    for (const std::size_t piece : {1, 2, 3, 64}) {
        EXPECT_EQ(Streamed(patterns, c.encoding, c.content, piece), c.expected)
            << c.name << " in pieces of " << piece;
    }
}

TEST(PatternReplacer, BytesThatAreNoTextPassUnchangedAndMatchNothing) {
    const EncodedCase cases[] = {
        // 0x81 0x7F and 0x81 0x20: a lead byte without a trail byte it takes.
        {"GBK", Encoding::Ansi(Gbk()), "\xD6\xD0\x81\x7F\xCE\xC4\x81 z",
         "<\xD6\xD0>\x81<\x7F><\xCE\xC4>\x81< ><z>"},
        // A broken sequence and a lone continuation byte.
        {"UTF-8", Encoding::Utf8(), "a\xC3(\x80\xE4\xB8\xAD", "<a>\xC3<(>\x80<\xE4\xB8\xAD>"},
        // An empty match beside such bytes: once at every place between characters.
        {"GBK, empty matches", Encoding::Ansi(Gbk()), "\xD6\x3A\xDF\x9E\x9B\r\n",
         "-\xD6-\x3A-\xDF\x9E-\x9B-\r\n-"},
        // A lone surrogate, and an odd byte at the end.
        {"UTF-16LE", Encoding::Utf16LE(),
         std::string("a\0\x00\xD8"
                     "b\0\x01",
                     7),
         std::string("<\0a\0>\0\x00\xD8<\0b\0>\0\x01", 15)},
    };
    for (const EncodedCase& c : cases) {
        const bool empty = std::string_view(c.name).ends_with("empty matches");
        const SearchPairs pairs = {{empty ? u"x*" : u".|[^a]", empty ? u"-" : u"<$0>"}};
        ExpectAtEveryPieceSize(Patterns(pairs, Regex()), c);
    }
}

TEST(PatternReplacer, MatchingStopsAtTheFirstNulAsForLiteralText) {
    const EncodedCase cases[] = {
        {"UTF-8", Encoding::Utf8(), std::string("ab\0ab", 5), std::string("aX\0ab", 5)},
        // A lead byte just before the NUL is a byte that is no text.
        {"GBK", Encoding::Ansi(Gbk()), std::string("b\x81\0b", 4), std::string("X\x81\0b", 4)},
        // The NUL unit at the start, cut in two by the pieces.
        {"UTF-16LE", Encoding::Utf16LE(), std::string("\0\0b\0", 4), std::string("\0\0b\0", 4)},
        {"UTF-16BE", Encoding::Utf16BE(), std::string("\0b\0\0\0b", 6),
         std::string("\0X\0\0\0b", 6)},
    };
    const auto patterns = Patterns({{u"b", u"X"}}, Regex());
    for (const EncodedCase& c : cases) {
        ExpectAtEveryPieceSize(patterns, c);
    }
}

TEST(PatternReplacer, CaseAndWholeWordsForLiteralText) {
    struct Case {
        const char* find;
        bool ignore_case;
        bool whole_word;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Ａｂ", true, false, "ａＢ ab ＡＢ", "# ab #"},
        {"é", true, false, "É é e", "# # e"},
        {"straße", true, false, "STRASSE Straße", "STRASSE #"},
        {"σας", true, false, "ΣΑΣ σας", "# #"},
        {"a.b", true, false, "A.B aXb", "# aXb"},
        {"中文", true, false, "中文字", "#字"},
        {"中文", false, true, "中文字，说中文。中文", "中文字，说中文。#"},
        {"中文", false, true, "，中文。", "，#。"},
        {"cat", false, true, "cat concat cat_ cat. (cat)", "# concat cat_ #. (#)"},
        {"-x", false, true, "a-x -x", "a-x #"},
        {"Cat", true, true, "CAT cats", "# cats"},
    };
    for (const Case& c : cases) {
        MatchOptions options;
        options.ignore_case = c.ignore_case;
        options.whole_word = c.whole_word;
        const auto patterns = Patterns({{Utf16(c.find), u"#"}}, options);
        for (const std::size_t piece : {1, 3, 64}) {
            EXPECT_EQ(Streamed(patterns, Encoding::Utf8(), c.text, piece), c.expected)
                << c.find << " in " << c.text;
        }
        const std::string gbk = IcuConvert(c.text, "UTF-8", Gbk().ConverterName());
        if (IcuConvert(gbk, Gbk().ConverterName(), "UTF-8") == c.text) {
            EXPECT_EQ(Streamed(patterns, Encoding::Ansi(Gbk()), gbk, 1),
                      IcuConvert(c.expected, "UTF-8", Gbk().ConverterName()))
                << c.find << " in GBK " << c.text;
        }
    }
}

TEST(PatternReplacer, PlainTextsUnderIgnoreCaseKeepTheLongestWinning) {
    MatchOptions options;
    options.ignore_case = true;
    const auto plain = Patterns({{u"ab", u"1"}, {u"abc", u"2"}}, options);
    EXPECT_EQ(Streamed(plain, Encoding::Utf8(), "ABC ab", 1), "2 1");
    // Patterns take the first given.
    const auto patterns = Patterns({{u"ab", u"1"}, {u"abc", u"2"}}, Regex());
    EXPECT_EQ(Streamed(patterns, Encoding::Utf8(), "abc", 1), "1c");
}

TEST(PatternReplacer, LiteralReplacementIsPlainTextWithoutRegex) {
    MatchOptions options;
    options.ignore_case = true;
    const auto patterns = Patterns({{u"a", u"$1\\n"}}, options);
    EXPECT_EQ(Streamed(patterns, Encoding::Utf8(), "xAx", 1), "x$1\\nx");
}

TEST(PatternReplacer, BadPatternsAndReplacementsAreRefusedBeforeAnyContent) {
    struct Case {
        const char16_t* find;
        const char16_t* replacement;
        const char* message_part;
    };
    const Case cases[] = {
        {u"a(b", u"", "\"a(b\" does not compile at offset 3"},
        {u"(a)", u"$2", "names group 2"},
        {u"(?<x>a)", u"${y}", "names group \"y\""},
        {u"a", u"${1", "names no group"},
        {u"a", u"\\q", "\\q"},
        {u"a", u"x\\", "lone backslash"},
    };
    for (const Case& c : cases) {
        try {
            Patterns({{c.find, c.replacement}}, Regex());
            ADD_FAILURE() << "accepted: " << Utf8FromUtf16(c.find);
        } catch (const EPatternError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << error.what();
        }
    }
}

TEST(PatternReplacer, LimitsFailTheContentInsteadOfGivingAWrongResult) {
    // Backtracking without end: PCRE2's match limit.
    const auto backtracking = Patterns({{u"(a+)+$", u""}}, Regex());
    EXPECT_THROW(Streamed(backtracking, Encoding::Utf8(), std::string(40, 'a') + "!", 4096),
                 EPatternFailure);
    // A match undecided for longer than the window: one line, longer than the window.
    const auto growing = Patterns({{u"a.*z", u""}}, Regex());
    const std::string line = "a" + std::string(kPatternWindow + 4096, 'b');
    EXPECT_THROW(Streamed(growing, Encoding::Utf8(), line, kPieceSize), EPatternFailure);
    // Within the window the same pattern is decided, at any piece size.
    const std::string short_line = "a" + std::string(100000, 'b') + "z\n";
    EXPECT_EQ(Streamed(growing, Encoding::Utf8(), short_line, 4096), "\n");
    // A pattern deeper than the JIT's first stack gets a larger one, and is matched.
    std::string alternating;
    for (int i = 0; i < 2000; ++i) {
        alternating += "ab";
    }
    const auto deep = Patterns({{u"(a|b)*c", u"X"}}, Regex());
    EXPECT_EQ(Streamed(deep, Encoding::Utf8(), alternating + "c", kPieceSize), "X");
    // A replacement with a character the content's encoding lacks.
    const auto upper = Patterns({{u"(\\w)", u"\\U$1"}}, Regex());
    const std::string gbk_only = IcuConvert("ǎ", "UTF-8", Gbk().ConverterName());
    EXPECT_THROW(Streamed(upper, Encoding::Ansi(Gbk()), gbk_only, 1), EPatternFailure);
}

TEST(PatternReplacer, MarksNameEachMatchInTheContentsEncoding) {
    const auto patterns = Patterns({{u"(\\d+)元", u"$1 yuan"}}, Regex());
    const std::string content = IcuConvert("价12元，3元", "UTF-8", Gbk().ConverterName());
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(Encoding::Ansi(Gbk()), patterns);
    ByteBuffer buffer;
    std::vector<ReplacementMark> marks;
    std::string result;
    ReplacedOutput out(buffer, 4, [&](ByteBuffer& chunk) { result.append(chunk.view()); });
    out.NoteReplacementsIn(&marks);
    for (std::size_t at = 0; at < content.size(); ++at) {
        replacer->Feed(content.substr(at, 1), out);
    }
    replacer->Finish(out);
    out.HandOn();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].at, 2u);
    EXPECT_EQ(marks[0].found, IcuConvert("12元", "UTF-8", Gbk().ConverterName()));
    EXPECT_EQ(marks[0].replacement, "12 yuan");
    EXPECT_EQ(marks[1].found, IcuConvert("3元", "UTF-8", Gbk().ConverterName()));
    EXPECT_EQ(result, IcuConvert("价12 yuan，3 yuan", "UTF-8", Gbk().ConverterName()));
    EXPECT_EQ(replacer->Count(), 2u);
}

}  // namespace
}  // namespace quorvex
