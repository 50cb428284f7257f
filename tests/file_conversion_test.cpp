#include "pump/file_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "base/piece_size.h"
#include "base/stream_errors.h"
#include "files/backup.h"
#include "files/source_file.h"
#include "reference_matcher.h"
#include "reference_utf8.h"
#include "run/batch.h"
#include "test_files.h"
#include "text/transcode.h"
#include "unprivileged.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::Exists;
using testing::Hex;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

const std::string kGbkText =
    "\xD6\xD0\xCE\xC4"
    "abc\xD6\xD0";  // 中文abc中
const std::string kUtf8Text =
    "\xE4\xB8\xAD\xE6\x96\x87"
    "abc\xE4\xB8\xAD";

// Every byte from 0x80 up, for finding a non-ASCII byte.
const std::string kHighBytes = [] {
    std::string bytes;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}();

std::size_t CountEntries(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

class FileConversion : public ::testing::Test {
  protected:
    ConversionSettings Settings(std::u16string find, std::u16string replacement,
                                ExportFormat format = ExportFormat::Keep) {
        return {{{std::move(find), std::move(replacement)}}, format};
    }

    TempDir dir_;
    const std::string path_ = dir_.File("a.txt");
    const std::string backup_ = dir_.File("a.txt.bak");
    const CodePage gbk_ = CodePage::Open("936");
};

// A file of several pieces is laid out at its expected size before it is written (on a
// machine with a core to spare): content that comes out shorter is cut to its length, and
// longer content grows past the reservation. Content converted into another encoding is
// guessed to grow by half, so UTF-16 text that comes out as UTF-8 of half its size ends far
// short of the reservation.
TEST_F(FileConversion, LargeFileEndsWhereItsNewContentEnds) {
    struct SizeCase {
        const char* name;
        std::u16string find;
        std::u16string replacement;
        ExportFormat format;
        std::string mark;  // of the file, before its units
        std::string unit;
        std::string converted_unit;
    };
    const std::size_t units = (5 << 20) / 2;
    for (const SizeCase& c : {
             SizeCase{"shrinks", u"ab", u"a", ExportFormat::Keep, "", "ab", "a"},
             SizeCase{"grows", u"b", u"bcd", ExportFormat::Keep, "", "ab", "abcd"},
             SizeCase{"UTF-16 into UTF-8", u"ab", u"a", ExportFormat::Utf8, "\xFF\xFE", "a\0b\0"s,
                      "a"},
         }) {
        std::string content = c.mark;
        std::string expected;
        for (std::size_t i = 0; i < units; ++i) {
            content += c.unit;
            expected += c.converted_unit;
        }
        WriteFileBytes(path_, content);
        std::filesystem::remove(backup_);
        ConvertFile(path_, Settings(c.find, c.replacement, c.format), gbk_);
        const std::string written = ReadFileBytes(path_);
        const std::string tail =
            written.substr(written.size() - std::min<std::size_t>(written.size(), 8));
        EXPECT_EQ(written.size(), expected.size()) << c.name << ", ending in " << Hex(tail);
        EXPECT_TRUE(written == expected) << c.name << ": the new content differs";
    }
}

TEST_F(FileConversion, ReplacesAndKeepsTheOldFileAsBackup) {
    WriteFileBytes(path_, kGbkText);
    FileReport report = ConvertFile(path_, Settings(u"中", u"之"), gbk_);
    EXPECT_EQ(report.kind, ekAnsi);
    EXPECT_EQ(report.replacements, 2u);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xD6\xAE\xCE\xC4"
                                             "abc\xD6\xAE"));
    EXPECT_EQ(ReadFileBytes(backup_), kGbkText);
    EXPECT_EQ(CountEntries(dir_.path()), 2u) << "a temporary file was left behind";
}

TEST_F(FileConversion, ExportsUtf8MarkedFileWithoutTheMark) {
    WriteFileBytes(path_, "\xEF\xBB\xBF" + kUtf8Text);
    EXPECT_EQ(ConvertFile(path_, Settings(u"文", u"字"), gbk_).kind, ekUtf8);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xE4\xB8\xAD\xE5\xAD\x97"
                                             "abc\xE4\xB8\xAD"));
    // Written without a mark, the file is still read as UTF-8: a second run matches the
    // text in UTF-8 and leaves well-formed UTF-8.
    ConvertFile(path_, Settings(u"字", u"新"), gbk_);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xE4\xB8\xAD\xE6\x96\xB0"
                                             "abc\xE4\xB8\xAD"));
}

// 中文测试 hello, with 测试 replaced by 成功.
const std::string kUnmarkedUtf8 = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 hello";
const std::string kReplacedUtf8 = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x88\x90\xE5\x8A\x9F hello";
const std::string kReplacedGbk = "\xD6\xD0\xCE\xC4\xB3\xC9\xB9\xA6 hello";

struct UnmarkedUtf8Case {
    ExportFormat format;
    std::string expected;
};

class UnmarkedUtf8Export : public FileConversion,
                           public ::testing::WithParamInterface<UnmarkedUtf8Case> {};

TEST_P(UnmarkedUtf8Export, MatchesInUtf8AndExportsFromUtf8) {
    WriteFileBytes(path_, kUnmarkedUtf8);
    FileReport report = ConvertFile(path_, Settings(u"测试", u"成功", GetParam().format), gbk_);
    EXPECT_EQ(report.kind, ekUtf8);
    EXPECT_FALSE(report.has_mark);
    EXPECT_EQ(report.replacements, 1u);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex(GetParam().expected));
    EXPECT_EQ(ReadFileBytes(backup_), kUnmarkedUtf8);
}

INSTANTIATE_TEST_SUITE_P(Formats, UnmarkedUtf8Export,
                         ::testing::Values(UnmarkedUtf8Case{ExportFormat::Keep, kReplacedUtf8},
                                           UnmarkedUtf8Case{ExportFormat::Ansi, kReplacedGbk},
                                           UnmarkedUtf8Case{ExportFormat::Utf8, kReplacedUtf8}));

// The same text as GBK, UTF-8 with and without a mark, UTF-16LE and UTF-16BE: exported to
// UTF-8, every file ends up the same, and a second run to UTF-8 changes nothing more.
TEST_F(FileConversion, MixedBatchToUtf8GivesOneTextAndIsStable) {
    const std::vector<std::string> paths = {dir_.File("gbk.txt"), dir_.File("utf8.txt"),
                                            dir_.File("bom.txt"), dir_.File("utf16.txt"),
                                            dir_.File("utf16be.txt")};
    WriteFileBytes(paths[0], "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4 hello");
    WriteFileBytes(paths[1], kUnmarkedUtf8);
    WriteFileBytes(paths[2], "\xEF\xBB\xBF" + kUnmarkedUtf8);
    WriteFileBytes(paths[3], "\xFF\xFE\x2D\x4E\x87\x65\x4B\x6D\xD5\x8B \0h\0e\0l\0l\0o\0"s);
    WriteFileBytes(paths[4], "\xFE\xFF\x4E\x2D\x65\x87\x6D\x4B\x8B\xD5\0 \0h\0e\0l\0l\0o"s);
    const ConversionSettings settings = Settings(u"测试", u"成功", ExportFormat::Utf8);
    for (int run = 0; run < 2; ++run) {
        testing::ConvertAll(paths, settings, gbk_, Unobserved());
        for (const std::string& path : paths) {
            EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(kReplacedUtf8)) << path << ", run " << run;
        }
    }
}

// The earlier reading, for callers that depend on it: unmarked UTF-8 is taken as GBK and
// converted once more.
TEST_F(FileConversion, AssumeAnsiReadsUnmarkedUtf8AsTheCodePage) {
    WriteFileBytes(path_, kUnmarkedUtf8);
    ConversionSettings settings = Settings(u"测试", u"成功", ExportFormat::Utf8);
    settings.unmarked = UnmarkedText::AssumeAnsi;
    FileReport report = ConvertFile(path_, settings, gbk_);
    EXPECT_EQ(report.kind, ekAnsi);
    EXPECT_EQ(report.replacements, 0u);
    // 涓, U+E15F, 枃娴嬭瘯: the GBK reading of the UTF-8 bytes, encoded as UTF-8.
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xE6\xB6\x93\xEE\x85\x9F\xE6\x9E\x83\xE5\xA8\xB4"
                                             "\xE5\xAC\xAD\xE7\x98\xAF hello"));
}

TEST_F(FileConversion, ExportsUtf8ContentInTheCodePage) {
    WriteFileBytes(path_, "\xEF\xBB\xBF" + kUtf8Text);
    ConvertFile(path_, Settings(u"文", u"字", ExportFormat::Ansi), gbk_);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xD6\xD0\xD7\xD6"
                                             "abc\xD6\xD0"));
}

// The report says what the export could not keep, and a dry run says the same.
TEST_F(FileConversion, ReportsWhatTheExportCouldNotKeep) {
    WriteFileBytes(path_, "\xEF\xBB\xBF\xE4\xB8\xAD\xF0\x9F\x98\x80 \xF0\x9F\x98\x80");  // 中😀 😀
    const ConversionSettings settings = Settings(u"", u"", ExportFormat::Ansi);
    EXPECT_EQ(PreviewFile(path_, settings, gbk_).losses.substituted, 2u);
    const FileReport report = ConvertFile(path_, settings, gbk_);
    EXPECT_EQ(report.losses.substituted, 2u);
    EXPECT_EQ(report.losses.undecodable, 0u);
    EXPECT_EQ(ReadFileBytes(path_), "\xD6\xD0? ?");
    EXPECT_EQ(ConvertFile(path_, Settings(u"", u"", ExportFormat::Keep), gbk_).losses,
              ConversionLosses{});
}

TEST_F(FileConversion, Utf16FileStaysRecognisableWhenKept) {
    WriteFileBytes(path_,
                   "\xFF\xFE"
                   "a\0b\0"s);
    ConvertFile(path_, Settings(u"b", u"中"), gbk_);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xFF\xFE"
                                             "a\0\x2D\x4E"s));
    EXPECT_EQ(ReadSourceFile(path_, gbk_).encoding.kind, ekUtf16LE);
}

// A UTF-16BE file, read in pieces of every size, so that occurrences next to each other
// and cut by the end of a piece are met: 中 (4E 2D) is replaced by 文😀 written high byte
// first, on whole units only (its bytes also stand across N and ⴀ, at an odd offset), and
// not past the zero unit. Kept, the file keeps its mark and is read as UTF-16BE again.
TEST_F(FileConversion, Utf16BigEndianFileIsReplacedOnWholeUnitsAtEveryPieceSize) {
    const std::string file =
        "\xFE\xFF"
        "\x4E\x2D\0N\x2D\0\x4E\x2D\x4E\x2D\xD8\x3D\xDE\x00\x4E\x2D\0\0\x4E\x2D"s;
    const std::string kept_with = "\x65\x87\xD8\x3D\xDE\x00"s;  // 文😀
    const std::string kept = "\xFE\xFF" + kept_with + "\0N\x2D\0"s + kept_with + kept_with +
                             "\xD8\x3D\xDE\x00"s + kept_with + "\0\0\x4E\x2D"s;
    const std::string utf8_with = "\xE6\x96\x87\xF0\x9F\x98\x80";
    const std::string utf8 = utf8_with + "N\xE2\xB4\x80" + utf8_with + utf8_with +
                             "\xF0\x9F\x98\x80" + utf8_with + "\0\xE4\xB8\xAD"s;
    for (const auto& [format, written] :
         {std::pair{ExportFormat::Keep, kept}, std::pair{ExportFormat::Utf8, utf8}}) {
        for (std::size_t piece = 1; piece <= file.size(); ++piece) {
            WriteFileBytes(path_, file);
            std::filesystem::remove(backup_);
            FixedSteps steps(Settings(u"中", u"文😀", format), gbk_);
            steps.piece_size = piece;
            steps.replaced_chunk_size = piece;
            const FileReport report = ConvertFile(path_, steps);
            ASSERT_EQ(Hex(ReadFileBytes(path_)), Hex(written))
                << "pieces of " << piece << ", format " << static_cast<int>(format);
            ASSERT_EQ(report.kind, ekUtf16BE);
            ASSERT_EQ(report.replacements, 4u) << "pieces of " << piece;
            ASSERT_EQ(ReadFileBytes(backup_), file);
        }
    }
    WriteFileBytes(path_, kept);
    EXPECT_EQ(ReadSourceFile(path_, gbk_).encoding.kind, ekUtf16BE);
}

TEST_F(FileConversion, EmptySearchTextStillBacksUpAndExports) {
    WriteFileBytes(path_, kGbkText);
    EXPECT_EQ(ConvertFile(path_, Settings(u"", u"X", ExportFormat::Utf8), gbk_).replacements, 0u);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex(kUtf8Text));
    EXPECT_EQ(ReadFileBytes(backup_), kGbkText);
}

// Random files mixing ASCII, UTF-8 and GBK pieces (so some read as UTF-8 and some as GBK)
// converted in their own encoding, against the reference: the kind decided from the
// plain UTF-8 definition, the texts encoded for that kind, the plain matcher.
TEST_F(FileConversion, UnmarkedFilesAgreeWithTheReferenceOnRandomContent) {
    std::mt19937 random(16);
    const std::string pieces[] = {
        "a",        "b",    "\xE4\xB8\xAD", "\xE6\x96\x87",      "\xD6\xD0",
        "\xCE\xC4", "\xE4", "\xB8",         std::string(1, '\0')};
    const std::u16string texts[] = {u"中", u"文", u"a", u"中文", u"b中", u""};
    for (int round = 0; round < 2000; ++round) {
        std::string content;
        for (int piece = static_cast<int>(random() % 12); piece > 0; --piece) {
            content += pieces[random() % std::size(pieces)];
        }
        const std::u16string& find = texts[random() % (std::size(texts) - 1)];
        const std::u16string& replacement = texts[random() % std::size(texts)];
        const bool utf8 = testing::ReferenceIsWellFormedUtf8(content) &&
                          content.find_first_of(kHighBytes) != std::string::npos;
        const std::string encoding = utf8 ? "UTF-8" : gbk_.ConverterName();
        MatchRule rule;
        rule.lead_bytes = utf8 ? nullptr : &gbk_.LeadBytes();
        std::size_t expected_count = 0;
        const std::string expected = testing::ReferenceReplace(
            content, EncodeExactly(find, encoding).bytes,
            EncodeExactly(replacement, encoding).bytes, rule, expected_count);

        WriteFileBytes(path_, content);
        ::unlink(backup_.c_str());
        FileReport report = ConvertFile(path_, Settings(find, replacement), gbk_);
        ASSERT_EQ(report.kind, utf8 ? ekUtf8 : ekAnsi) << Hex(content);
        ASSERT_EQ(Hex(ReadFileBytes(path_)), Hex(expected)) << Hex(content);
        ASSERT_EQ(report.replacements, expected_count);
    }
}

// Records which stages a conversion asked for, for content in which encoding.
class CountingSteps final : public FileSteps {
  public:
    CountingSteps(const ConversionSettings& settings, const CodePage& ansi)
        : FileSteps(ansi), fixed_(settings, ansi) {}

    std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding) override {
        replacing.push_back(encoding.kind);
        return fixed_.ReplaceInContent(encoding);
    }
    std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path,
                                                const SourceFile& source) override {
        writing.push_back(source.encoding.kind);
        return fixed_.WriteOutput(path, source);
    }

    std::vector<EncodingKind> replacing;
    std::vector<EncodingKind> writing;

  private:
    FixedSteps fixed_;
};

// Each stage is asked for once a file; a file taken as UTF-8 on the strength of its first
// piece that turns out to be GBK further on asks for both again, for ANSI text, and is
// converted as GBK from its start.
TEST_F(FileConversion, StagesAreAskedForAgainOnlyWhenUtf8TurnsOutToBeAnsiText) {
    const std::string utf8_then_gbk = std::string(kUnmarkedUtf8) + "\xD6\xD0";
    struct Case {
        std::string content;
        std::vector<EncodingKind> asked;
    };
    for (const Case& c : {Case{kUnmarkedUtf8, {ekUtf8}}, Case{utf8_then_gbk, {ekUtf8, ekAnsi}},
                          Case{kGbkText, {ekAnsi}}}) {
        WriteFileBytes(path_, c.content);
        ::unlink(backup_.c_str());
        CountingSteps steps(Settings(u"", u""), gbk_);
        steps.piece_size = 4;
        EXPECT_EQ(ConvertFile(path_, steps).kind, c.asked.back()) << Hex(c.content);
        EXPECT_EQ(steps.replacing, c.asked) << Hex(c.content);
        EXPECT_EQ(steps.writing, c.asked) << Hex(c.content);
        EXPECT_EQ(ReadFileBytes(path_), c.content);
    }
}

struct UnchangedCase {
    const char* name;
    std::string content;
    std::u16string find;
    std::u16string replacement;
    ExportFormat format;
    bool written;  // the new content differs
};

void PrintTo(const UnchangedCase& c, std::ostream* out) {
    *out << c.name;
}

class UnchangedContent : public FileConversion,
                         public ::testing::WithParamInterface<UnchangedCase> {};

// A file a walk found is written only when its new content differs from its old, byte for
// byte: otherwise it keeps its inode and times and gets no backup.
TEST_P(UnchangedContent, IsLeftAsItIsWhenFoundByAWalk) {
    const UnchangedCase& c = GetParam();
    WriteFileBytes(path_, c.content);
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    FixedSteps steps(Settings(c.find, c.replacement, c.format), gbk_);
    steps.piece_size = 3;  // the comparison meets every split
    const FileReport report = ConvertFile(path_, steps, Unobserved(), 0, Unchanged::Left);
    EXPECT_EQ(report.written, c.written);
    EXPECT_EQ(Exists(backup_), c.written);
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !c.written);
    if (!c.written) {
        EXPECT_EQ(ReadFileBytes(path_), c.content);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(CountEntries(dir_.path()), 1u) << "a temporary file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedContent,
    ::testing::Values(
        UnchangedCase{"NothingFound", kGbkText, u"猫", u"狗", ExportFormat::Keep, false},
        UnchangedCase{"ReplacedByItself", kGbkText, u"中", u"中", ExportFormat::Keep, false},
        UnchangedCase{"AsciiExportedToUtf8", "plain ascii\n", u"x", u"y", ExportFormat::Utf8,
                      false},
        UnchangedCase{"Empty", "", u"x", u"y", ExportFormat::Utf8, false},
        UnchangedCase{"Utf16KeepsItsMark",
                      "\xFF\xFE"
                      "a\0b\0"s,
                      u"x", u"y", ExportFormat::Keep, false},
        UnchangedCase{"Utf16BEKeepsItsMark",
                      "\xFE\xFF"
                      "\0a\0b"s,
                      u"x", u"y", ExportFormat::Keep, false},
        UnchangedCase{"Replaced", kGbkText, u"中", u"之", ExportFormat::Keep, true},
        UnchangedCase{"GbkExportedToUtf8", kGbkText, u"猫", u"狗", ExportFormat::Utf8, true},
        UnchangedCase{"Utf8LosesItsMark", "\xEF\xBB\xBF" + kUnmarkedUtf8, u"猫", u"狗",
                      ExportFormat::Keep, true},
        UnchangedCase{"LongerAtTheEnd", "ab", u"b", u"bc", ExportFormat::Keep, true},
        UnchangedCase{"ShorterAtTheEnd", "abc", u"c", u"", ExportFormat::Keep, true}),
    [](const ::testing::TestParamInfo<UnchangedCase>& info) {
        return std::string(info.param.name);
    });

// The output of a walked file is held back while it agrees with the file; the first
// difference, past several pieces, brings the agreeing start in from the file itself.
TEST_F(FileConversion, WalkedFileDifferingLateKeepsItsWholeStart) {
    const std::string start(3 * kPieceSize + 17, 'x');
    WriteFileBytes(path_, start + "\xD6\xD0\n");
    FixedSteps steps(Settings(u"中", u"之", ExportFormat::Keep), gbk_);
    const FileReport report = ConvertFile(path_, steps, Unobserved(), 0, Unchanged::Left);
    EXPECT_TRUE(report.written);
    EXPECT_TRUE(ReadFileBytes(path_) == start + "\xD6\xAE\n");
    EXPECT_TRUE(ReadFileBytes(backup_) == start + "\xD6\xD0\n");
}

TEST_F(FileConversion, ExistingBackupIsNeverReplaced) {
    WriteFileBytes(path_, "new a");
    WriteFileBytes(backup_, "older backup");
    ConvertFile(path_, Settings(u"a", u"b"), gbk_);
    EXPECT_EQ(ReadFileBytes(path_), "new b");
    EXPECT_EQ(ReadFileBytes(backup_), "older backup");
}

TEST_F(FileConversion, KeepsPermissionBits) {
    WriteFileBytes(path_, "a");
    ::chmod(path_.c_str(), 0751);
    ConvertFile(path_, Settings(u"a", u"b"), gbk_);
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0751u);
}

TEST_F(FileConversion, NonUtf8FileNamesKeepTheirBytes) {
    const std::string path = dir_.File("\xD6\xD0.txt");
    WriteFileBytes(path, kGbkText);
    ConvertFile(path, Settings(u"abc", u"xyz"), gbk_);
    EXPECT_EQ(ReadFileBytes(path + ".bak"), kGbkText);
    EXPECT_EQ(ReadFileBytes(path).substr(4, 3), "xyz");
}

TEST_F(FileConversion, UnencodableReplacementLeavesTheFileUntouched) {
    WriteFileBytes(path_, kGbkText);
    EXPECT_THROW(ConvertFile(path_, Settings(u"abc", u"😀"), gbk_), EEncodingError);
    EXPECT_EQ(ReadFileBytes(path_), kGbkText);
    EXPECT_FALSE(Exists(backup_));
}

// A listed link is followed: the file it leads to is converted and backed up beside
// itself, and the link stays a link to it.
TEST_F(FileConversion, LinkStaysALinkAndItsFileIsConverted) {
    const std::string target = dir_.File("sub/target.txt");
    std::filesystem::create_directory(dir_.path() / "sub");
    WriteFileBytes(target, "old");
    ASSERT_EQ(::symlink("sub/target.txt", path_.c_str()), 0);
    ConvertFile(path_, Settings(u"old", u"new"), gbk_);
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(std::filesystem::read_symlink(path_), "sub/target.txt");
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes(target + ".bak"), "old");
    EXPECT_FALSE(std::filesystem::is_symlink(target + ".bak"));
    EXPECT_FALSE(Exists(backup_)) << "the backup belongs beside the file, not the link";
}

// A dangling link and a loop of links are files that cannot be opened, named as listed.
TEST_F(FileConversion, DanglingLinkAndLinkLoopAreOpenErrors) {
    ASSERT_EQ(::symlink("nowhere.txt", path_.c_str()), 0);
    const std::string loop = dir_.File("loop.txt");
    ASSERT_EQ(::symlink("loop.txt", loop.c_str()), 0);
    for (const std::string& path : {path_, loop}) {
        try {
            ConvertFile(path, Settings(u"a", u"b"), gbk_);
            ADD_FAILURE() << path << " was converted";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"" + path + "\". ", 0), 0u)
                << error.what();
        }
    }
    EXPECT_EQ(CountEntries(dir_.path()), 2u);
}

TEST_F(FileConversion, MissingFileIsAnOpenError) {
    EXPECT_THROW(ConvertFile(path_, Settings(u"a", u"b"), gbk_), EFOpenError);
    EXPECT_FALSE(Exists(backup_));
}

// A write that the system cuts short, as on a full disk: the file size limit makes every
// write past it fail.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previous_handler_);
    }

  private:
    rlimit previous_{};
    sighandler_t previous_handler_;
};

// The size limit cuts the new content short before the backup is taken: the path, the
// backup name and the folder stay as they were. A file of several pieces is written on a
// thread of its own, whose failure must reach the caller just the same.
TEST_F(FileConversion, WriteThatDoesNotFitLeavesTheFileAndMakesNoBackup) {
    for (std::size_t size : {std::size_t{4096}, std::size_t{3} << 20}) {
        const std::string original(size, 'a');
        WriteFileBytes(path_, original);
        {
            FileSizeLimit limit(size / 4);
            try {
                ConvertFile(path_, Settings(u"a", u"bb"), gbk_);
                ADD_FAILURE() << "the short write of " << size << " bytes was not reported";
            } catch (const EWriteError& error) {
                EXPECT_EQ(error.what(), "Cannot write file \"" + path_ + "\". File too large");
            }
        }
        EXPECT_EQ(ReadFileBytes(path_), original);
        EXPECT_FALSE(Exists(backup_));
        EXPECT_EQ(CountEntries(dir_.path()), 1u) << "a temporary file was left behind";
    }
}

TEST_F(FileConversion, WriteThatDoesNotFitLeavesAnOlderBackupAlone) {
    const std::string original(4096, 'a');
    WriteFileBytes(path_, original);
    WriteFileBytes(backup_, "older backup");
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(ConvertFile(path_, Settings(u"a", u"bb"), gbk_), EWriteError);
    }
    EXPECT_EQ(ReadFileBytes(path_), original);
    EXPECT_EQ(ReadFileBytes(backup_), "older backup");
    EXPECT_EQ(CountEntries(dir_.path()), 2u);
}

// A failure after the backup was taken (the temporary file cannot be closed or renamed)
// takes the backup back.
TEST_F(FileConversion, BackupTakenBackLeavesTheFileUnderItsOwnNameOnly) {
    WriteFileBytes(path_, "old");
    const SourceFile source = ReadSourceFile(path_, gbk_);
    ASSERT_EQ(KeepBackup(source.Location(), source.Descriptor(), source.Status()), Backup::Linked);
    EXPECT_EQ(ReadFileBytes(backup_), "old");
    EXPECT_EQ(ReadFileBytes(path_), "old");
    EXPECT_TRUE(UndoBackup(source.Location(), Backup::Linked));
    EXPECT_FALSE(Exists(backup_));
    EXPECT_EQ(ReadFileBytes(path_), "old");
}

TEST_F(FileConversion, BackupNeverReplacesAnExistingOne) {
    WriteFileBytes(path_, "old");
    WriteFileBytes(backup_, "older backup");
    const SourceFile source = ReadSourceFile(path_, gbk_);
    ASSERT_EQ(KeepBackup(source.Location(), source.Descriptor(), source.Status()), Backup::None);
    EXPECT_TRUE(UndoBackup(source.Location(), Backup::None));
    EXPECT_EQ(ReadFileBytes(backup_), "older backup");
    EXPECT_EQ(ReadFileBytes(path_), "old");
}

using FileConversionDeathTest = FileConversion;

TEST_F(FileConversionDeathTest, ReadOnlyFileIsACreateErrorBeforeAnythingChanges) {
    ::chmod(dir_.path().c_str(), 0777);
    WriteFileBytes(path_, "a");
    ::chmod(path_.c_str(), 0444);
    testing::GiveToOrdinaryUser(path_);
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            try {
                ConvertFile(path_, Settings(u"a", u"b"), gbk_);
            } catch (const EFCreateError& error) {
                const std::string expected =
                    "Cannot create file \"" + path_ + "\". Permission denied";
                bool untouched = ReadFileBytes(path_) == "a" && !Exists(backup_);
                std::exit(error.what() == expected && untouched ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file is never rewritten in place: where its folder takes no new file, the run stops
// at it before anything changes.
TEST_F(FileConversionDeathTest, UnwritableFolderStopsBeforeTheFileIsTouched) {
    WriteFileBytes(path_, "a a");
    ::chmod(path_.c_str(), 0644);
    testing::GiveToOrdinaryUser(path_);
    ::chmod(dir_.path().c_str(), 0555);
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            try {
                ConvertFile(path_, Settings(u"a", u"bcd"), gbk_);
            } catch (const EFCreateError& error) {
                const std::string expected =
                    "Cannot create file \"" + path_ + "\". Permission denied";
                const bool untouched = ReadFileBytes(path_) == "a a" && !Exists(backup_);
                std::exit(error.what() == expected && untouched ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

// What stands under the backup name decides: an earlier backup (a regular file) stays and
// the conversion goes on; anything else, or a name too long for a backup, stops the
// conversion before the file is touched, naming the backup.
struct BackupNameCase {
    const char* name;
    std::string file_name;
    std::function<void(const std::string& backup)> occupy;
    const char* error;  // nullptr: the conversion goes on
};

void PrintTo(const BackupNameCase& c, std::ostream* out) {
    *out << c.name;
}

class BackupName : public FileConversion, public ::testing::WithParamInterface<BackupNameCase> {};

TEST_P(BackupName, OnlyAnEarlierBackupLetsTheConversionGoOn) {
    const BackupNameCase& c = GetParam();
    const std::string path = dir_.File(c.file_name);
    const std::string backup = path + ".bak";
    WriteFileBytes(path, "old");
    c.occupy(backup);
    if (c.error == nullptr) {
        ConvertFile(path, Settings(u"old", u"new"), gbk_);
        EXPECT_EQ(ReadFileBytes(path), "new");
        return;
    }
    const std::size_t entries_before = CountEntries(dir_.path());
    try {
        ConvertFile(path, Settings(u"old", u"new"), gbk_);
        ADD_FAILURE() << "the missing backup was not reported";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.what(), "Cannot create file \"" + backup + "\". " + c.error);
    }
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(CountEntries(dir_.path()), entries_before) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupName,
    ::testing::Values(
        BackupNameCase{"EarlierBackup", "a.txt",
                       [](const std::string& backup) { WriteFileBytes(backup, "older"); }, nullptr},
        BackupNameCase{"Directory", "a.txt",
                       [](const std::string& backup) { ::mkdir(backup.c_str(), 0755); },
                       "File exists"},
        BackupNameCase{"DanglingLink", "a.txt",
                       [](const std::string& backup) { ::symlink("nowhere", backup.c_str()); },
                       "File exists"},
        BackupNameCase{"NameTooLong", std::string(252, 'n'), [](const std::string&) {},
                       "File name too long"}),
    [](const ::testing::TestParamInfo<BackupNameCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

struct StrictCase {
    const char* name;
    std::string content;
    ConversionSettings settings;
    const char* reason;  // after "Cannot convert file "<path>". "
};

void PrintTo(const StrictCase& c, std::ostream* out) {
    *out << c.name;
}

class StrictExport : public ::testing::TestWithParam<std::tuple<StrictCase, std::size_t>> {};

// With losses refused, a file whose export would lose anything is left as it was, without
// a backup or anything beside it, and the refusal counts the losses and names the line of
// the first (and its character); the same whatever the pieces the file is read in.
TEST_P(StrictExport, RefusesAFileThatWouldLoseAnything) {
    const auto& [c, piece_size] = GetParam();
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, c.content);
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps(c.settings, gbk);
    steps.strict = true;
    steps.piece_size = piece_size;
    steps.replaced_chunk_size = piece_size;
    try {
        ConvertFile(path, steps, Unobserved());
        ADD_FAILURE() << "converted";
    } catch (const ELossError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot convert file \"" + path + "\". " + c.reason);
    }
    EXPECT_EQ(ReadFileBytes(path), c.content);
    EXPECT_EQ(CountEntries(dir.path()), 1u);
}

const StrictCase kStrictCases[] = {
    {"NoEquivalent",
     "\xEF\xBB\xBF"
     "a\nb\n\xE4\xB8\xAD\xF0\x9F\x98\x80x \xF0\x9F\x98\x80\n",  // a, b, 中😀x 😀
     {{{u"", u""}}, ExportFormat::Ansi},
     "2 characters have no equivalent in code page 936, the first at line 3: \"😀\""},
    {"BroughtByTheReplacement",
     "\xEF\xBB\xBF"
     "a\nx\nx\n",
     {{{u"x", u"y\n😀"}}, ExportFormat::Ansi},
     "2 characters have no equivalent in code page 936, the first at line 3: \"😀\""},
    // The cent sign has only a similar character in GBK.
    {"OnlyASimilarCharacter",
     "\xEF\xBB\xBF"
     "x\n\xC2\xA2\n",
     {{{u"", u""}}, ExportFormat::Ansi},
     "1 character has no equivalent in code page 936, the first at line 2: \"¢\""},
    {"BytesThatAreNoText",
     "ab\n\xD6\xD0\x81 c\n",
     {{{u"", u""}}, ExportFormat::Utf8},
     "1 byte sequence is not valid code page 936, the first at line 2"},
    // a, a lone trail surrogate and b, 😀 in UTF-16BE: lines counted in what is written.
    {"Utf16BEBytesThatAreNoText",
     "\xFE\xFF\0a\0\n\xDC\x00\0b\0\n\xD8\x3D\xDE\x00"s,
     {{{u"", u""}}, ExportFormat::Ansi},
     "1 byte sequence is not valid UTF-16BE, the first at line 2; 1 character has no equivalent "
     "in code page 936"},
    {"Utf16BENoEquivalent",
     "\xFE\xFF\0a\0\n\0b\xD8\x3D\xDE\x00"s,
     {{{u"b", u"c"}}, ExportFormat::Ansi},
     "1 character has no equivalent in code page 936, the first at line 2: \"😀\""},
};

INSTANTIATE_TEST_SUITE_P(Losses, StrictExport,
                         ::testing::Combine(::testing::ValuesIn(kStrictCases),
                                            ::testing::Values(kPieceSize, std::size_t{3})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Asked to locate it, a conversion that accepts losses reports the first, with its line,
// whatever the pieces; not asked, it reports none (the count of lines is not paid for).
TEST(FirstLossReported, WhereTheStepsAskForIt) {
    struct Case {
        const char* name;
        std::string content;
        ExportFormat format;
        std::uint64_t line;
        char32_t character;
        bool undecodable;
    };
    const Case cases[] = {
        {"NoEquivalent",
         "\xEF\xBB\xBF"
         "a\nb\n\xE4\xB8\xAD\xF0\x9F\x98\x80x \xF0\x9F\x98\x80\n",  // a, b, 中😀x 😀
         ExportFormat::Ansi, 3, U'\U0001F600', false},
        {"BytesThatAreNoText", "ab\n\xD6\xD0\x81 c\n", ExportFormat::Utf8, 2, U'\uFFFD', true},
    };
    const CodePage gbk = CodePage::Open("936");
    for (const Case& c : cases) {
        for (const bool locate : {true, false}) {
            for (const std::size_t piece_size : {kPieceSize, std::size_t{3}}) {
                SCOPED_TRACE(std::string(c.name) + (locate ? " located " : " ") +
                             std::to_string(piece_size));
                TempDir dir;
                const std::string path = dir.File("a.txt");
                WriteFileBytes(path, c.content);
                FixedSteps steps({{{u"", u""}}, c.format}, gbk);
                steps.locate_first_loss = locate;
                steps.piece_size = piece_size;
                steps.replaced_chunk_size = piece_size;
                const FileReport report = ConvertFile(path, steps, Unobserved());
                EXPECT_TRUE(Exists(path + ".bak"));
                if (!locate) {
                    EXPECT_FALSE(report.first_loss.has_value());
                    continue;
                }
                ASSERT_TRUE(report.first_loss.has_value());
                EXPECT_EQ(report.first_loss->line, c.line);
                EXPECT_EQ(report.first_loss->loss.character, c.character);
                EXPECT_EQ(report.first_loss->loss.undecodable, c.undecodable);
            }
        }
    }
}

TEST(StrictExportAllowed, ConvertsAFileThatLosesNothing) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path,
                   "\xEF\xBB\xBF\xE4\xB8\xAD"
                   "x\n");  // 中x
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps({{{u"x", u"y"}}, ExportFormat::Ansi}, gbk);
    steps.strict = true;
    ConvertFile(path, steps, Unobserved());
    EXPECT_EQ(ReadFileBytes(path), "\xD6\xD0y\n");
}

}  // namespace
}  // namespace quorvex
