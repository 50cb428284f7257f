#include "file_conversion.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup.h"
#include "source_file.h"
#include "stream_errors.h"
#include "test_files.h"
#include "unprivileged.h"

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
        return {{std::move(find), std::move(replacement)}, format};
    }

    TempDir dir_;
    const std::string path_ = dir_.File("a.txt");
    const std::string backup_ = dir_.File("a.txt.bak");
    const CodePage gbk_ = CodePage::Open("936");
};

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
    // Written without a mark, the file reads as ANSI text from now on.
    EXPECT_EQ(ReadSourceFile(path_).kind, ekAnsi);
}

TEST_F(FileConversion, ExportsUtf8ContentInTheCodePage) {
    WriteFileBytes(path_, "\xEF\xBB\xBF" + kUtf8Text);
    ConvertFile(path_, Settings(u"文", u"字", ExportFormat::Ansi), gbk_);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xD6\xD0\xD7\xD6"
                                             "abc\xD6\xD0"));
}

TEST_F(FileConversion, Utf16FileStaysRecognisableWhenKept) {
    WriteFileBytes(path_,
                   "\xFF\xFE"
                   "a\0b\0"s);
    ConvertFile(path_, Settings(u"b", u"中"), gbk_);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex("\xFF\xFE"
                                             "a\0\x2D\x4E"s));
    EXPECT_EQ(ReadSourceFile(path_).kind, ekUtf16LE);
}

TEST_F(FileConversion, EmptySearchTextStillBacksUpAndExports) {
    WriteFileBytes(path_, kGbkText);
    EXPECT_EQ(ConvertFile(path_, Settings(u"", u"X", ExportFormat::Utf8), gbk_).replacements, 0u);
    EXPECT_EQ(Hex(ReadFileBytes(path_)), Hex(kUtf8Text));
    EXPECT_EQ(ReadFileBytes(backup_), kGbkText);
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

// The size limit stops the write while the space for the new content is reserved, before
// the backup is taken: the path, the backup name and the folder stay as they were.
TEST_F(FileConversion, WriteThatDoesNotFitLeavesTheFileAndMakesNoBackup) {
    const std::string original(4096, 'a');
    WriteFileBytes(path_, original);
    {
        FileSizeLimit limit(1024);
        try {
            ConvertFile(path_, Settings(u"a", u"bb"), gbk_);
            FAIL() << "the short write was not reported";
        } catch (const EWriteError& error) {
            EXPECT_STREQ(error.what(), "Stream write error");
        }
    }
    EXPECT_EQ(ReadFileBytes(path_), original);
    EXPECT_FALSE(Exists(backup_));
    EXPECT_EQ(CountEntries(dir_.path()), 1u) << "a temporary file was left behind";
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
    ASSERT_EQ(KeepBackup(path_), Backup::Linked);
    EXPECT_EQ(ReadFileBytes(backup_), "old");
    EXPECT_EQ(ReadFileBytes(path_), "old");
    UndoBackup(path_, Backup::Linked);
    EXPECT_FALSE(Exists(backup_));
    EXPECT_EQ(ReadFileBytes(path_), "old");
}

TEST_F(FileConversion, BackupNeverReplacesAnExistingOne) {
    WriteFileBytes(path_, "old");
    WriteFileBytes(backup_, "older backup");
    ASSERT_EQ(KeepBackup(path_), Backup::None);
    UndoBackup(path_, Backup::None);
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

TEST_F(FileConversionDeathTest, UnwritableFolderRewritesTheFileInPlace) {
    WriteFileBytes(path_, "a a");
    ::chmod(path_.c_str(), 0644);
    testing::GiveToOrdinaryUser(path_);
    ::chmod(dir_.path().c_str(), 0555);
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            ConvertFile(path_, Settings(u"a", u"bcd"), gbk_);
            bool rewritten = ReadFileBytes(path_) == "bcd bcd" && !Exists(backup_);
            std::exit(rewritten ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FileConversionDeathTest, FailedInPlaceWritePutsTheOldContentBack) {
    const std::string original(3000, 'a');
    WriteFileBytes(path_, original);
    ::chmod(path_.c_str(), 0644);
    testing::GiveToOrdinaryUser(path_);
    ::chmod(dir_.path().c_str(), 0555);
    EXPECT_EXIT(
        {
            testing::BecomeOrdinaryUser();
            FileSizeLimit limit(4096);  // the new content, twice as long, cannot fit
            try {
                ConvertFile(path_, Settings(u"a", u"bb"), gbk_);
            } catch (const EWriteError&) {
                std::exit(ReadFileBytes(path_) == original ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvex
