// Showing a change: the display decoding, a file's diff (its hunks, what is shown as
// changed, the same at every piece size) and the replacers' restart its second pass uses.
#include <gtest/gtest.h>

#include <random>

#include "base/stream_errors.h"
#include "diff/display_text.h"
#include "diff/file_diff.h"
#include "fault_injection.h"
#include "icu_reference.h"
#include "pump/run_observer.h"
#include "search/replace.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::Gbk;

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
    static const CodePage kGb18030 = CodePage::Open("54936");
    const Encoding gb18030 = Encoding::Ansi(kGb18030);
    const DisplayCase cases[] = {
        {"gb18030 four-byte characters", gb18030,
         "\x94\x39\xFC\x36\xD6\xD0\x81\x30\x81\x30"
         "0",
         "\xF0\x9F\x98\x80中\xC2\x80"
         "0"},
        {"gb18030 four-byte sequence of no character", gb18030,
         "a\x84\x31\xA5\x30"
         "b",
         "a\\x84\\x31\\xA5\\x30b"},
        {"gb18030 broken after its second byte", gb18030,
         "\x81\x30"
         "a",
         "\\x810a"},
        {"gb18030 cut off at the end", gb18030, "a\x94\x39\xFC", "a\\x94\\x39\\xFC"},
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
        {"utf16be text", Encoding::Utf16BE(), "\x4E\x2D\0\n"s, "中\n"},
        {"utf16be pair", Encoding::Utf16BE(), "\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
        {"utf16be lone surrogate", Encoding::Utf16BE(), "\xD8\x3D\0a"s, "\\xD8\\x3Da"},
        {"utf16be odd last byte", Encoding::Utf16BE(), "\0ab"s, "a\\x62"},
    };
    for (const DisplayCase& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(Shown(c.encoding, c.bytes, cut), c.shown) << c.name << ", cut at " << cut;
        }
    }
}

// Every double-byte character that decodes, in runs of every length with ASCII runs of
// every length between them, shows as ICU decodes it, wherever the pieces are cut.
TEST(DisplayText, ShowsRunsOfEveryCharacterAsIcuDecodesThem) {
    static const CodePage kGb18030 = CodePage::Open("54936");
    for (const CodePage* page : {&Gbk(), &kGb18030}) {
        std::vector<std::string> characters;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
                const std::string decoded = IcuConvert(pair, page->ConverterName(), "UTF-8");
                if (decoded.find("\xEF\xBF\xBD") == std::string::npos) {  // no U+FFFD
                    characters.push_back(pair);
                }
            }
        }
        std::mt19937 random(20270102);
        std::string content;
        for (std::size_t i = 0; i < characters.size();) {
            for (std::size_t run = random() % 20; run > 0 && i < characters.size(); --run) {
                content += characters[i++];
            }
            content += std::string(random() % 20, 'a' + static_cast<char>(random() % 26));
        }
        const std::string expected = IcuConvert(content, page->ConverterName(), "UTF-8");
        for (int round = 0; round < 40; ++round) {
            const std::size_t cut = round < 20 ? round : random() % content.size();
            ASSERT_TRUE(Shown(Encoding::Ansi(*page), content, cut) == expected)
                << page->ConverterName() << ", cut at " << cut;
        }
    }
}

// Bytes that are no text at each place of a run of characters, whatever runs the decoding
// takes together.
TEST(DisplayText, ShowsBytesThatAreNoTextAtEachPlaceOfARun) {
    const Encoding gbk = Encoding::Ansi(Gbk());
    for (std::size_t at = 0; at <= 12; ++at) {
        std::string bytes;
        std::string shown;
        for (std::size_t i = 0; i < 12; ++i) {
            if (i == at) {
                bytes +=
                    "\x81"
                    "0";
                shown += "\\x810";
            }
            bytes += "\xD6\xD0";
            shown += "中";
        }
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            EXPECT_EQ(Shown(gbk, bytes, cut), shown) << "at " << at << ", cut at " << cut;
        }
    }
}

// The second pass of a diff restarts its replacer at each hunk.
TEST(Replacers, RestartedActAsNew) {
    const Encoding gbk = Encoding::Ansi(Gbk());
    const std::string content =
        "\xD6\xD0"
        "a\xD6\xD0\xB5\xC4"
        "ab\0ab"s;  // 中a中的ab, zero, ab
    for (const SearchPairs& pairs :
         {SearchPairs{{u"a", u"X"}}, SearchPairs{{u"ab", u"Y"}, {u"中", u"Z"}, {u"a", u""}}}) {
        const auto replaced = [&](ContentReplacer& replacer, std::string_view text) {
            std::string out;
            replacer.Feed(text.substr(0, 3), out);  // something waits between pieces
            replacer.Feed(text.substr(3), out);
            replacer.Finish(out);
            return out;
        };
        const std::unique_ptr<ContentReplacer> fresh = ReplaceInContent(gbk, pairs);
        const std::string expected = replaced(*fresh, content);
        const std::unique_ptr<ContentReplacer> reused = ReplaceInContent(gbk, pairs);
        std::string ignored;
        reused->Feed("\xD6\0a"s, ignored);  // past a cut-off, half a character waiting
        reused->Restart();
        EXPECT_EQ(replaced(*reused, content), expected);
    }
}

std::string DiffWith(const std::string& path, const ConversionSettings& settings,
                     const DiffOptions& options, FileReport* report = nullptr) {
    std::string out;
    const FileReport made =
        DiffFile(path, settings, Gbk(), options, [&out](std::string_view text) { out += text; });
    if (report != nullptr) {
        *report = made;
    }
    return out;
}

// On the caller's thread alone.
std::string DiffOfFile(const std::string& path, const ConversionSettings& settings,
                       std::size_t piece, std::size_t chunk,
                       std::size_t recent = kDiffRecentContent, FileReport* report = nullptr) {
    DiffOptions options;
    options.piece_size = piece;
    options.replaced_chunk_size = chunk;
    options.recent_content = recent;
    options.threads = 1;
    return DiffWith(path, settings, options, report);
}

struct HunkCase {
    const char* name;
    std::string content;
    SearchPairs pairs;
    std::string hunks;  // the diff after its two header lines
    ExportFormat format = ExportFormat::Keep;
};

TEST(FileDiff, ShowsChangedLinesInHunksWithThreeLinesOfContext) {
    const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const HunkCase cases[] = {
        {"nothing found", ten, {{u"x", u"y"}}, ""},
        {"one line in the middle",
         ten,
         {{u"5", u"five"}},
         "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"changes six lines apart: one hunk",
         "1\n2\n3\n4\n5\n6\n7\n8\n",
         {{u"1", u"one"}, {u"8", u"eight"}},
         "@@ -1,8 +1,8 @@\n-1\n+one\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n"},
        {"seven apart: two hunks",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         {{u"1", u"one"}, {u"9", u"nine"}},
         "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+nine\n"},
        {"a run of changes: removed lines, then added",
         "a\na\na\n",
         {{u"a", u"b"}},
         "@@ -1,3 +1,3 @@\n-a\n-a\n-a\n+b\n+b\n+b\n"},
        {"no newline at the end",
         "a\nb",
         {{u"b", u"c"}},
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
         "\\ No newline at end of file\n"},
        {"newline added at the end",
         "a",
         {{u"a", u"a\n"}},
         "@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n+a\n"},
        {"lines joined", "a\nb\nc\n", {{u"b\n", u"b"}}, "@@ -1,3 +1,2 @@\n a\n-b\n-c\n+bc\n"},
        {"line split", "a\nbc\nd\n", {{u"bc", u"b\nc"}}, "@@ -1,3 +1,4 @@\n a\n-bc\n+b\n+c\n d\n"},
        {"all removed", "gone\n", {{u"gone\n", u""}}, "@@ -1,1 +0,0 @@\n-gone\n"},
        {"lines added", "x\n", {{u"x\n", u"x\nnew\n"}}, "@@ -1,1 +1,2 @@\n-x\n+x\n+new\n"},
        {"replacements that give the line back are shown",
         "abc\n",
         {{u"ab", u"a"}, {u"c", u"bc"}},
         "@@ -1,1 +1,1 @@\n-abc\n+abc\n"},
        {"a text replaced by itself is not", "abc\n", {{u"b", u"b"}}, ""},
        // Nothing is replaced past a zero byte, also in a hunk of its own beyond it (here a
        // loss of the export: a GBK lead byte without its trail byte).
        {"past the cut-off",
         "x\n\0\n1\n2\n3\n4\n5\n6\n7\nx\x81"
         "0\n"s,
         {{u"x", u"y"}},
         "@@ -1,4 +1,4 @@\n-x\n+y\n \0\n 1\n 2\n@@ -7,4 +7,4 @@\n 5\n 6\n 7\n-x\\x810\n"
         "+x\xEF\xBF\xBD"
         "0\n"s,
         ExportFormat::Utf8},
    };
    TempDir folder;
    const std::string path = folder.File("t.txt");
    for (const HunkCase& c : cases) {
        WriteFileBytes(path, c.content);
        ConversionSettings settings;
        settings.texts = c.pairs;
        settings.format = c.format;
        const std::string diff = DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize);
        const std::string header = "--- " + path + "\tGBK\n+++ " + path + "\t" +
                                   (c.format == ExportFormat::Utf8 ? "UTF-8" : "GBK") + "\n";
        EXPECT_EQ(diff, c.hunks.empty() ? "" : header + c.hunks) << c.name;
    }
}

// `text` in UTF-16 units, low byte first or high byte first.
std::string Utf16Units(std::u16string_view text, bool big_endian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

// UTF-16 content of either byte order: a line ends at the unit U+000A only (U+0A00 has the
// same bytes the other way round), lines joined by a replacement change together, and the
// header names the byte order.
TEST(FileDiff, ShowsUtf16LinesInEitherByteOrder) {
    struct Case {
        const char* mark;
        bool big_endian;
        const char* name;
    };
    const std::string hunks =
        "@@ -1,4 +1,3 @@\n \xE7\x94\xB2\n-\xE4\xB9\x99\xE7\x9A\x84\xE0\xA8\x80x\n-\xE4\xB8\x99\n"
        "+\xE4\xB9\x99\xE4\xB9\x8B\xE0\xA8\x80x\xE4\xB8\x99\n \xE4\xB8\x81\n";
    TempDir folder;
    const std::string path = folder.File("t.txt");
    for (const Case& c :
         {Case{"\xFF\xFE", false, "UTF-16LE"}, Case{"\xFE\xFF", true, "UTF-16BE"}}) {
        // 甲, 乙的\u0A00x, 丙, 丁 with 的 as 之 and the break before 丙 taken out.
        WriteFileBytes(path, c.mark + Utf16Units(u"甲\n乙的\u0A00x\n丙\n丁\n", c.big_endian));
        ConversionSettings settings;
        settings.texts = {{u"的", u"之"}, {u"\n丙", u"丙"}};
        for (const ExportFormat format : {ExportFormat::Keep, ExportFormat::Utf8}) {
            settings.format = format;
            const std::string written = format == ExportFormat::Keep ? c.name : "UTF-8";
            EXPECT_EQ(
                DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize),
                "--- " + path + "\t" + c.name + "\n+++ " + path + "\t" + written + "\n" + hunks)
                << c.name << " into " << written;
        }
    }
}

// An export that leaves out every character of an unended last line leaves no line (ICU
// leaves out a default-ignorable character the code page lacks). Found by the fuzzer.
TEST(FileDiff, ALastLineTheExportEmptiesIsNoLine) {
    TempDir folder;
    const std::string path = folder.File("t.txt");
    WriteFileBytes(path, "\xFF\xFE\x02\xFE");  // UTF-16LE: U+FE02 alone
    ConversionSettings settings;
    settings.texts = {{u"\n", u""}};
    settings.format = ExportFormat::Ansi;
    EXPECT_EQ(DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize),
              "--- " + path + "\tUTF-16LE\n+++ " + path +
                  "\tGBK\n@@ -1,1 +0,0 @@\n-\xEF\xB8\x82\n\\ No newline at end of file\n");
}

// Replacements that cross pieces and chunks, and some that add or take line breaks, give
// the same diff at every size, in each encoding (UTF-8 content decodes old and new text
// apart, the others share what lies between replacements) and for each export.
TEST(FileDiff, IsTheSameAtEveryPieceAndChunkSize) {
    std::string gbk;
    std::string utf8;
    std::string utf16 = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    for (int i = 0; i < 40; ++i) {
        gbk += i % 3 == 0 ? "\xD6\xD0\xCE\xC4 line\n" : "plain\nx";  // 中文
        gbk += i == 20 ? "\xB5:" : "";  // a lead byte without its trail: an export loses it
        utf8 += i % 3 == 0 ? "\xE4\xB8\xAD\xE6\x96\x87 line\n" : "plain\nx";
        utf16 += i % 3 == 0 ? "\x2D\x4E\x87\x65 \0l\0i\0n\0e\0\n\0"s : "p\0l\0a\0i\0n\0\n\0x\0"s;
        utf16be += Utf16Units(i % 3 == 0 ? u"中文 line\n" : u"plain\nx", true);
    }
    TempDir folder;
    const std::string path = folder.File("text.txt");
    ConversionSettings settings;
    settings.texts = {{u"中", u"长长长\n长"}, {u"\nx", u"X"}, {u"line", u""}};
    for (const std::string& content : {gbk, utf8, utf16, utf16be}) {
        WriteFileBytes(path, content);
        for (const ExportFormat format :
             {ExportFormat::Keep, ExportFormat::Ansi, ExportFormat::Utf8}) {
            settings.format = format;
            const std::string whole = DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize);
            ASSERT_NE(whole.find("@@"), std::string::npos);
            for (const std::size_t piece : {1, 2, 5}) {
                for (const std::size_t chunk : {1, 3, 7, 64}) {
                    // Hunks shown from the content kept, from the file again, and from both.
                    for (const std::size_t recent : {std::size_t{0}, std::size_t{7}, kPieceSize}) {
                        EXPECT_EQ(DiffOfFile(path, settings, piece, chunk, recent), whole)
                            << testing::Hex(content.substr(0, 4)) << ", pieces of " << piece
                            << ", chunks of " << chunk << ", keeping " << recent;
                    }
                }
            }
        }
        EXPECT_EQ(testing::ReadFileBytes(path), content);
    }
}

// Hunks shown on workers, in parts of every size, read from the file again (or, too long for
// a worker, shown on the caller's thread), make the diff the caller's thread alone makes: with
// texts and patterns (which restart after lines to look back at), lines joined and split, a
// cut-off, lines the export loses something in, and in each encoding.
TEST(FileDiff, IsTheSameShownOnWorkers) {
    std::string gbk;
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 60; ++i) {
        gbk += i % 4 == 0 ? "\xD6\xD0\xCE\xC4 line\n" : "plain\nx";  // 中文
        gbk += i % 9 == 0 ? "same\nsame\nsame\nsame\nsame\nsame\nsame\nsame\n" : "";
        gbk += i == 20 ? "\xB5:" : "";  // a lead byte without its trail: an export loses it
        gbk += i == 50 ? "\0"s : "";    // nothing is replaced past it
        utf16 += Utf16Units(i % 4 == 0 ? u"中文 line\n" : u"plain\nx", false);
        utf16 +=
            Utf16Units(i % 9 == 0 ? u"same\nsame\nsame\nsame\nsame\nsame\nsame\n" : u"", false);
    }
    struct Case {
        const char* name;
        SearchPairs pairs;
        MatchOptions match;
    };
    MatchOptions regex;
    regex.regex = true;
    const Case cases[] = {
        {"texts", {{u"中", u"长长长\n长"}, {u"\nx", u"X"}, {u"line", u""}}, {}},
        {"patterns looking back",
         {{u"\\A.", u"X"}, {u"(?<!e\n)s", u"S"}, {u"(?<=e\n)p(l)", u"P$1\n"}, {u"^x", u"Y"}},
         regex},
    };
    TempDir folder;
    const std::string path = folder.File("text.txt");
    for (const std::string& content : {gbk, utf16}) {
        WriteFileBytes(path, content);
        for (const Case& c : cases) {
            ConversionSettings settings;
            settings.texts = c.pairs;
            settings.match = c.match;
            settings = WithPatterns(settings);
            for (const ExportFormat format : {ExportFormat::Keep, ExportFormat::Utf8}) {
                settings.format = format;
                const std::string alone =
                    DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize);
                ASSERT_NE(alone.find("@@"), std::string::npos) << c.name;
                for (const unsigned threads : {2U, 3U}) {
                    for (const std::size_t part : {1, 16, 100, 4096}) {
                        DiffOptions options;
                        options.piece_size = 5;
                        options.threads = threads;
                        options.parallel_from = 0;
                        options.part_size = part;
                        FileReport report;
                        EXPECT_EQ(DiffWith(path, settings, options, &report), alone)
                            << c.name << ", " << testing::Hex(content.substr(0, 2)) << ", export "
                            << static_cast<int>(format) << ", " << threads << " threads, parts of "
                            << part;
                        EXPECT_GT(report.read_again, 0u) << "the workers read the hunks";
                    }
                }
            }
        }
    }
}

// A file of many hunks, written out; the options that show them on workers in small jobs;
// and its diff as one thread shows it.
struct ManyHunks {
    DiffOptions options;
    TempDir folder;
    std::string path = folder.File("t.txt");
    ConversionSettings settings;
    std::string whole;

    ManyHunks() {
        std::string content;
        for (int i = 0; i < 400; ++i) {
            content += i % 5 == 0 ? "\xD6\xD0 changes\n" : "stays as it is\n";  // 中
        }
        options.piece_size = 64;
        options.threads = 3;
        options.parallel_from = 0;
        options.part_size = 128;
        WriteFileBytes(path, content);
        settings.texts = {{u"中", u"之"}};
        whole = DiffOfFile(path, settings, kPieceSize, kReplacedChunkSize);
    }
};

class StopWhenTold final : public RunObserver {
  public:
    bool StopWanted() override { return stop; }
    bool stop = false;
};

// A stop asked for once the first job is written ends the diff there: the workers are
// stopped and nothing after it, or out of its place, is written.
TEST(FileDiff, StopsOnWorkersWhenAsked) {
    const ManyHunks many;
    const std::string& path = many.path;
    const ConversionSettings& settings = many.settings;
    const std::string& whole = many.whole;
    StopWhenTold observer;
    std::string out;
    std::size_t writes = 0;
    const DiffSink sink = [&](std::string_view text) {
        out += text;
        ++writes;
        observer.stop = true;
    };
    EXPECT_THROW(DiffFile(path, settings, Gbk(), many.options, sink, observer), EConversionStopped);
    EXPECT_EQ(writes, 1u);
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), whole.size());
    EXPECT_EQ(whole.substr(0, out.size()), out);
}

// Whichever read fails, the first pass's or a worker's, the diff fails with the file named,
// and what was written is the diff up to some place.
TEST(FileDiff, AFailedReadOnAWorkerFailsTheDiff) {
    const ManyHunks many;
    const std::string& path = many.path;
    const ConversionSettings& settings = many.settings;
    const std::string& whole = many.whole;
    std::size_t reads = 0;
    {
        testing::FaultInjector counting({});
        EXPECT_EQ(DiffWith(path, settings, many.options), whole);
        reads = counting.Roles(testing::Call::Pread).size();
    }
    ASSERT_GT(reads, 10u);
    for (std::size_t nth = 0; nth < reads; ++nth) {
        const testing::Fault fault{testing::Call::Pread, static_cast<int>(nth), EIO, nullptr};
        testing::FaultInjector injector({}, &fault);
        std::string out;
        try {
            DiffFile(path, settings, Gbk(), many.options,
                     [&out](std::string_view text) { out += text; });
            ADD_FAILURE() << "read " << nth << " failed, and the diff went on";
        } catch (const EReadError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
        EXPECT_TRUE(injector.Fired()) << nth;
        EXPECT_EQ(whole.substr(0, out.size()), out) << "read " << nth;
    }
}

// A file no larger than the content a diff keeps is read once, whatever its encoding: the
// recognition of UTF-8 reads all of an unmarked file, and the hunks are shown from memory.
TEST(FileDiff, ReadsAFileThatFitsOnce) {
    std::string utf8;
    for (int i = 0; i < 400; ++i) {
        utf8 += i % 7 == 0 ? "\xE4\xB8\xAD line\n" : "plain text\n";  // 中
    }
    TempDir folder;
    const std::string path = folder.File("text.txt");
    WriteFileBytes(path, utf8);
    ConversionSettings settings;
    settings.texts = {{u"中", u"之"}};
    constexpr std::size_t kPiece = 512;
    const std::size_t pieces = (utf8.size() + kPiece - 1) / kPiece;
    for (const std::size_t recent : {kDiffRecentContent, std::size_t{kPiece}}) {
        SCOPED_TRACE(recent);
        FileReport report;
        std::size_t reads = 0;
        {
            testing::FaultInjector injector({});
            DiffOfFile(path, settings, kPiece, kReplacedChunkSize, recent, &report);
            reads = injector.Roles(testing::Call::Pread).size();
        }
        if (recent == kDiffRecentContent) {
            EXPECT_EQ(report.read_again, 0u);
            EXPECT_EQ(reads, pieces) << "each piece once, the first with the byte-order mark";
        } else {
            EXPECT_GT(report.read_again, 0u) << "the file does not fit: it is read again";
            EXPECT_GT(reads, 2 * pieces);
        }
    }
}

}  // namespace
}  // namespace quorvex
