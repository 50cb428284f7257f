// Putting a file's backup back: the file as it was before its first conversion, the backup
// gone, and a run over listed files and walked folders.

#include "files/restore_backup.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "fault_injection.h"
#include "pump/file_conversion.h"
#include "run/restore_listed.h"
#include "test_files.h"
#include "text/code_page.h"
#include "unprivileged.h"

namespace quorvex {
namespace {

using testing::FaultInjector;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// 中文abc, in GBK; 中 becomes 之.
const std::string kOld =
    "\xD6\xD0\xCE\xC4"
    "abc\n";

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

void Convert(const std::string& path) {
    ConvertFile(path, ConversionSettings{{{u"中", u"之"}}, ExportFormat::Keep},
                CodePage::Open("936"));
}

void Restore(const std::string& path) {
    BackupRestore(FileLocation::Resolve(path)).PutBack();
}

std::string RestoreFailure(const std::string& path) {
    try {
        Restore(path);
    } catch (const EStreamError& error) {
        return error.what();
    }
    return "restored";
}

struct BackupKind {
    const char* name;
    testing::Limits limits;
};

class RestoredFile : public ::testing::TestWithParam<BackupKind> {};

// The file another user owns, with bits of its own, is converted and then restored: it has
// its old bytes, owner and bits again (the very file, when the backup was a hard link), and
// no backup is left. A second restore finds none.
TEST_P(RestoredFile, IsAsBeforeItsConversion) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    testing::GiveToOrdinaryUser(path);
    const struct stat before = StatusOf(path);
    {
        FaultInjector limits(GetParam().limits);
        Convert(path);
    }
    ASSERT_NE(ReadFileBytes(path), kOld);
    Restore(path);
    const struct stat after = StatusOf(path);
    EXPECT_EQ(ReadFileBytes(path), kOld);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (!GetParam().limits.no_hard_links) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"a.txt"});
    EXPECT_EQ(RestoreFailure(path),
              "Cannot restore file \"" + path + "\". There is no backup \"" + path + ".bak\".");
}

INSTANTIATE_TEST_SUITE_P(Backups, RestoredFile,
                         ::testing::Values(BackupKind{"HardLink", {}},
                                           BackupKind{"Copy", {false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Restore, RecreatesAFileThatIsGone) {
    TempDir dir;
    WriteFileBytes(dir.File("a.txt.bak"), kOld);
    Restore(dir.File("a.txt"));
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), kOld);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"a.txt"});
}

// A conversion killed after making its backup link leaves two names of one file; rename()
// between them would do nothing.
TEST(Restore, DropsABackupThatIsTheFileItself) {
    TempDir dir;
    WriteFileBytes(dir.File("a.txt"), kOld);
    ASSERT_EQ(::link(dir.File("a.txt").c_str(), dir.File("a.txt.bak").c_str()), 0);
    Restore(dir.File("a.txt"));
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), kOld);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"a.txt"});
}

// The link stays, the file it leads to gets its backup back.
TEST(Restore, ListedLinkRestoresTheFileItLeadsTo) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.File("real/a.txt");
    WriteFileBytes(target, kOld);
    std::filesystem::create_symlink(target, dir.path() / "link.txt");
    Convert(dir.File("link.txt"));
    Restore(dir.File("link.txt"));
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.txt"));
    EXPECT_EQ(FolderNames(dir.path() / "real"), std::set<std::string>{"a.txt"});
}

// A conversion of the file under way holds its lock: the restore waits for it, and gives up
// when asked to.
TEST(Restore, WaitsForTheLockOfAConversionUnderWay) {
    TempDir dir;
    WriteFileBytes(dir.File("a.txt"), "new\n");
    WriteFileBytes(dir.File("a.txt.bak"), kOld);
    const int held = ::open(dir.File("a.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int asked = 0;
    EXPECT_THROW(
        BackupRestore(FileLocation::Resolve(dir.File("a.txt")), [&] { return ++asked < 3; }),
        EConversionStopped);
    ::close(held);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), "new\n");
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt.bak")), kOld);
}

// Records the paths a run tells of.
class Recorder final : public RunObserver {
  public:
    void FileDone(std::size_t, const FileReport&) override { done.push_back(path_); }
    void FileStarted(std::size_t, const RunFile& file) override { path_ = file.path; }

    std::vector<std::string> done;

  private:
    std::string path_;
};

// Backups are found under the rules a conversion's walk follows, applied to the file each
// one restores: a .ignore rule on *.bak hides none, one on the file hides its backup.
TEST(RestoreListed, WalkedFolderRestoresEachBackupFoundInWalkOrder) {
    TempDir dir;
    const std::string root = dir.path().string();
    std::filesystem::create_directories(dir.path() / "sub");
    std::filesystem::create_directories(dir.path() / ".hidden");
    WriteFileBytes(dir.File(".ignore"), "*.bak\nskipped.txt\n");
    for (const char* name : {"a.txt", "sub/b.txt", "skipped.txt", ".hidden/c.txt", ".d.txt"}) {
        WriteFileBytes(dir.File(name), "new\n");
        WriteFileBytes(dir.File(std::string(name) + ".bak"), kOld);
    }
    WriteFileBytes(dir.File("gone.txt.bak"), kOld);
    WriteFileBytes(dir.File("plain.txt"), "no backup\n");
    Recorder recorder;
    const std::vector<std::string> listed{root};
    RestoreListed(listed, WalkOptions{}, recorder);
    EXPECT_EQ(recorder.done,
              (std::vector<std::string>{root + "/a.txt", root + "/gone.txt", root + "/sub/b.txt"}));
    for (const char* name : {"a.txt", "gone.txt", "sub/b.txt"}) {
        EXPECT_EQ(ReadFileBytes(dir.File(name)), kOld) << name;
        EXPECT_FALSE(testing::Exists(dir.File(std::string(name) + ".bak"))) << name;
    }
    for (const char* name : {"skipped.txt", ".hidden/c.txt", ".d.txt"}) {
        EXPECT_EQ(ReadFileBytes(dir.File(name)), "new\n") << name;
    }
}

// The first file without a backup ends the run: those before it are restored, it and those
// after it untouched. A dry run looks at every backup and changes nothing.
TEST(RestoreListed, StopsAtTheFirstFileWithoutABackup) {
    TempDir dir;
    for (const char* name : {"a.txt", "c.txt"}) {
        WriteFileBytes(dir.File(name), "new\n");
        WriteFileBytes(dir.File(std::string(name) + ".bak"), kOld);
    }
    WriteFileBytes(dir.File("b.txt"), "new\n");
    const std::vector<std::string> listed{dir.File("a.txt"), dir.File("c.txt")};
    Recorder looked;
    RestoreListed(listed, WalkOptions{}, looked, Restoring::LookOnly);
    EXPECT_EQ(looked.done, listed);
    EXPECT_EQ(FolderNames(dir.path()),
              (std::set<std::string>{"a.txt", "a.txt.bak", "b.txt", "c.txt", "c.txt.bak"}));

    const std::vector<std::string> with_gap{dir.File("a.txt"), dir.File("b.txt"),
                                            dir.File("c.txt")};
    Recorder recorder;
    EXPECT_THROW(RestoreListed(with_gap, WalkOptions{}, recorder), EFCreateError);
    EXPECT_EQ(recorder.done, std::vector<std::string>{dir.File("a.txt")});
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), kOld);
    EXPECT_EQ(ReadFileBytes(dir.File("c.txt")), "new\n");
    EXPECT_EQ(ReadFileBytes(dir.File("c.txt.bak")), kOld);
}

}  // namespace
}  // namespace quorvex
