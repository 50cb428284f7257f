// Showing a change: the display decoding, the line diff, the spill buffer and a file's diff
// at every piece size.
#include <gtest/gtest.h>

#include "diff/display_text.h"
#include "diff/line_diff.h"
#include "diff/spill_buffer.h"
#include "run/file_diff.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::TempDir;
using testing::WriteFileBytes;

const CodePage& Gbk() {
    static const CodePage page = CodePage::Open("936");
    return page;
}

struct DisplayCase {
    const char* name;
    Encoding encoding;
    std::string bytes;
    std::string shown;
};

std::string Shown(const Encoding& encoding, std::string_view bytes, std::size_t cut) {
    DisplayDecoder decoder(encoding);
    TextBuffer out;
    decoder.Decode(bytes.substr(0, cut), false, out);
    decoder.Decode(bytes.substr(cut), true, out);
    return std::string(out.View());
}

TEST(DisplayText, ShowsTextAsItIsAndOtherBytesEscapedWhereverThePiecesAreCut) {
    const Encoding gbk = Encoding::Ansi(Gbk());
    const DisplayCase cases[] = {
        {"gbk text", gbk, "a\xD6\xD0\xCE\xC4\n", "a中文\n"},
        {"gbk lead byte without its trail", gbk,
         "a\x81"
         "0b",
         "a\\x810b"},
        {"gbk lead byte at the end", gbk, "ab\xD6", "ab\\xD6"},
        {"utf8 text", Encoding::Utf8(), "x\xE4\xB8\xAD\n", "x中\n"},
        {"utf8 cut sequence at the end", Encoding::Utf8(), "x\xE4\xB8", "x\\xE4\\xB8"},
        {"utf8 overlong", Encoding::Utf8(), "\xC0\xAF!", "\\xC0\\xAF!"},
        {"utf8 surrogate", Encoding::Utf8(), "\xED\xA0\x80.", "\\xED\\xA0\\x80."},
        {"utf8 stray continuation", Encoding::Utf8(), "a\x80\xE4\xB8\xAD", "a\\x80中"},
        {"utf16 text", Encoding::Utf16LE(), "\x2D\x4E\n\0"s, "中\n"},
        {"utf16 pair", Encoding::Utf16LE(), "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        {"utf16 lone surrogate", Encoding::Utf16LE(),
         "\x3D\xD8"
         "a\0"s,
         "\\x3D\\xD8a"},
        {"utf16 odd last byte", Encoding::Utf16LE(), "a\0b"s, "a\\x62"},
    };
    for (const DisplayCase& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(Shown(c.encoding, c.bytes, cut), c.shown) << c.name << ", cut at " << cut;
        }
    }
}

// The diff of two texts, fed whole or a byte at a time.
std::string LineDiffOf(std::string_view old_text, std::string_view new_text,
                       const std::vector<LineGroup>& groups, std::size_t piece) {
    std::string out;
    LineDiff diff(
        DiffStyle{}, [&out] { out += "--- a\n+++ b\n"; },
        DiffSink{[&out](std::string_view text) { out += text; }, {}});
    for (const LineGroup& group : groups) {
        diff.Join(group);
    }
    for (std::size_t at = 0; at < std::max(old_text.size(), new_text.size()); at += piece) {
        diff.AddOld(old_text.substr(std::min(at, old_text.size()), piece));
        diff.AddNew(new_text.substr(std::min(at, new_text.size()), piece));
        diff.Compare();
    }
    diff.Finish();
    return out;
}

struct LineDiffCase {
    const char* name;
    std::string old_text;
    std::string new_text;
    std::vector<LineGroup> groups;
    std::string diff;
};

TEST(LineDiff, WritesHunksWithThreeLinesOfContext) {
    const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const LineDiffCase cases[] = {
        {"same texts", ten, ten, {}, ""},
        {"one line in the middle",
         ten,
         "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
         {},
         "--- a\n+++ b\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"first and last lines, six apart: one hunk",
         "1\n2\n3\n4\n5\n6\n7\n8\n",
         "one\n2\n3\n4\n5\n6\n7\neight\n",
         {},
         "--- a\n+++ b\n@@ -1,8 +1,8 @@\n-1\n+one\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n"},
        {"seven apart: two hunks",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "one\n2\n3\n4\n5\n6\n7\n8\nnine\n",
         {},
         "--- a\n+++ b\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n"
         "-9\n+nine\n"},
        {"no newline at the end",
         "a\nb",
         "a\nc",
         {},
         "--- a\n+++ b\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
         "\\ No newline at end of file\n"},
        {"newline added at the end",
         "a",
         "a\n",
         {},
         "--- a\n+++ b\n@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n+a\n"},
        {"lines joined",
         "a\nb\nc\n",
         "a\nbc\n",
         {{1, 2, 1, 1}},
         "--- a\n+++ b\n@@ -1,3 +1,2 @@\n a\n-b\n-c\n+bc\n"},
        {"line split",
         "a\nbc\nd\n",
         "a\nb\nc\nd\n",
         {{1, 1, 1, 2}},
         "--- a\n+++ b\n@@ -1,3 +1,4 @@\n a\n-bc\n+b\n+c\n d\n"},
        {"all removed", "gone\n", "", {{0, 1, 0, 0}}, "--- a\n+++ b\n@@ -1,1 +0,0 @@\n-gone\n"},
        {"into an empty text",
         "",
         "new\n",
         {{0, 0, 0, 1}},
         "--- a\n+++ b\n@@ -0,0 +1,1 @@\n+new\n"},
    };
    for (const LineDiffCase& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            EXPECT_EQ(LineDiffOf(c.old_text, c.new_text, c.groups, piece), c.diff)
                << c.name << ", pieces of " << piece;
        }
    }
}

TEST(SpillBuffer, GivesBackEveryByteInOrderAfterSpillingAndAfterClear) {
    SpillBuffer buffer(8);
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string bytes(static_cast<std::size_t>(i % 13), static_cast<char>('a' + i % 26));
        buffer.Append(bytes);
        expected += bytes;
    }
    std::string back;
    buffer.ForEachPiece([&back](std::string_view piece) { back += piece; });
    EXPECT_TRUE(buffer.Spilled());
    EXPECT_EQ(back, expected);
    EXPECT_EQ(buffer.size(), expected.size());

    buffer.Clear();
    buffer.Append("after");
    back.clear();
    buffer.ForEachPiece([&back](std::string_view piece) { back += piece; });
    EXPECT_EQ(back, "after");
}

std::string DiffOfFile(const std::string& path, const ConversionSettings& settings,
                       std::size_t piece, std::size_t chunk) {
    std::string out;
    DiffOptions options;
    options.piece_size = piece;
    options.replaced_chunk_size = chunk;
    DiffFile(path, settings, Gbk(), options,
             DiffSink{[&out](std::string_view text) { out += text; }, {}});
    return out;
}

// Replacements that cross pieces and chunks, and some that add or take line breaks, give
// the same diff at every size, in each encoding (UTF-8 content decodes old and new text
// apart, the others share what lies between replacements) and for each export.
TEST(FileDiff, IsTheSameAtEveryPieceAndChunkSize) {
    std::string gbk;
    std::string utf8;
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 40; ++i) {
        gbk += i % 3 == 0 ? "\xD6\xD0\xCE\xC4 line\n" : "plain\nx";  // 中文
        utf8 += i % 3 == 0 ? "\xE4\xB8\xAD\xE6\x96\x87 line\n" : "plain\nx";
        utf16 += i % 3 == 0 ? "\x2D\x4E\x87\x65 \0l\0i\0n\0e\0\n\0"s : "p\0l\0a\0i\0n\0\n\0x\0"s;
    }
    TempDir folder;
    const std::string path = folder.File("text.txt");
    ConversionSettings settings;
    settings.texts = {{u"中", u"长长长\n长"}, {u"\nx", u"X"}, {u"line", u""}};
    for (const std::string& content : {gbk, utf8, utf16}) {
        WriteFileBytes(path, content);
        for (const ExportFormat format : {ExportFormat::Keep, ExportFormat::Ansi}) {
            settings.format = format;
            const std::string whole = DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize);
            ASSERT_NE(whole.find("@@"), std::string::npos);
            for (const std::size_t piece : {1, 2, 5}) {
                for (const std::size_t chunk : {1, 3, 7, 64}) {
                    EXPECT_EQ(DiffOfFile(path, settings, piece, chunk), whole)
                        << testing::Hex(content.substr(0, 4)) << ", pieces of " << piece
                        << ", chunks of " << chunk;
                }
            }
        }
        EXPECT_EQ(testing::ReadFileBytes(path), content);
    }
}

}  // namespace
}  // namespace quorvex
