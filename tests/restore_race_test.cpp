// Restoring a backup in a folder whose owner races the restore (run as root, say), and
// every system call of a restore failing in turn: the file is either restored or left with
// its backup, and nothing the owner planted is followed or lost.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "fault_injection.h"
#include "files/restore_backup.h"
#include "run/restore_listed.h"
#include "test_files.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::Fault;
using testing::FaultInjector;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

const std::string kOld = "before the conversion\n";
const std::string kNew = "after the conversion\n";
const std::string kTheirs = "the owner's\n";
const std::string kSecret = "root's own file\n";

// The owner's folder with a converted file and its backup, and a folder of root's beside it.
struct Folders {
    explicit Folders(bool file_present = true) {
        fs::create_directory(users);
        fs::create_directory(roots);
        if (file_present) {
            WriteFileBytes(file, kNew);
        }
        WriteFileBytes(backup, kOld);
        WriteFileBytes((roots / "secret").string(), kSecret);
    }

    // Every entry below the two folders: a file's content, a link's target.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::string name = fs::relative(entry.path(), dir.path()).string();
            if (entry.is_symlink()) {
                entries[name] = "-> " + fs::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                entries[name] = ReadFileBytes(entry.path().string());
            }
        }
        return entries;
    }

    TempDir dir;
    const fs::path users = dir.path() / "users";
    const fs::path roots = dir.path() / "roots";
    const std::string file = (users / "a.txt").string();
    const std::string backup = (users / "a.txt.bak").string();
};

void Replace(const std::string& path, const std::string& content) {
    WriteFileBytes(path + ".new", content);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

void PlantLink(const fs::path& target, const std::string& at) {
    fs::remove(at);
    fs::create_symlink(target, at);
}

std::string Failure(const std::function<void()>& restore) {
    try {
        restore();
    } catch (const EStreamError& error) {
        return error.what();
    }
    return "";
}

struct Change {
    const char* name;
    bool file_present;
    void (*make)(const Folders& folders);
};

const Change kChanges[] = {
    {"BackupSwappedForALink", true,
     [](const Folders& f) { PlantLink(f.roots / "secret", f.backup); }},
    {"BackupSwappedForAnotherFile", true, [](const Folders& f) { Replace(f.backup, kTheirs); }},
    {"BackupWrittenTo", true, [](const Folders& f) { WriteFileBytes(f.backup, kTheirs); }},
    {"BackupRemoved", true, [](const Folders& f) { fs::remove(f.backup); }},
    {"FileSwappedForALink", true, [](const Folders& f) { PlantLink(f.roots / "secret", f.file); }},
    {"FileReplaced", true, [](const Folders& f) { Replace(f.file, kTheirs); }},
    {"FileWrittenTo", true, [](const Folders& f) { WriteFileBytes(f.file, kTheirs); }},
    {"FileAppeared", false, [](const Folders& f) { WriteFileBytes(f.file, kTheirs); }},
};

class ChangedAfterTheLook : public ::testing::TestWithParam<Change> {};

// Whatever changes under either name between the look and the rename is refused, and left
// as the owner made it.
TEST_P(ChangedAfterTheLook, IsRefusedAndLeftAsTheOwnerMadeIt) {
    const Change& change = GetParam();
    Folders folders(change.file_present);
    BackupRestore restore(FileLocation::Resolve(folders.file));
    change.make(folders);
    const auto made = folders.Snapshot();
    EXPECT_NE(Failure([&] { restore.PutBack(); }).find("changed while it was restored"),
              std::string::npos);
    EXPECT_EQ(folders.Snapshot(), made);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterTheLook, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The same changes in the instant between the last look and the rename, where the rename
// cannot be refused any more: what the owner slipped under the backup's name is not passed
// off as the backup, and a file that appeared under the name is not replaced.
TEST(ChangedAtTheRename, IsReportedAndNothingIsFollowed) {
    const Change at_rename[] = {kChanges[0], kChanges[1], kChanges[7]};
    for (const Change& change : at_rename) {
        SCOPED_TRACE(change.name);
        Folders folders(change.file_present);
        const Fault fault{Call::Renameat2, 0, 0, [&] { change.make(folders); }};
        FaultInjector injector({}, &fault);
        EXPECT_NE(Failure([&] {
                      BackupRestore(FileLocation::Resolve(folders.file)).PutBack();
                  }).find("changed while it was restored"),
                  std::string::npos);
        EXPECT_TRUE(injector.Fired());
        EXPECT_EQ(ReadFileBytes((folders.roots / "secret").string()), kSecret);
        EXPECT_EQ(FolderNames(folders.roots), std::set<std::string>{"secret"});
    }
}

// The owner swaps their folder for a link to root's after the look: the restore ends in the
// folder it started in, and root's folder is never touched.
TEST(FolderSwapped, RestoreStaysInTheFolderItStartedIn) {
    Folders folders;
    BackupRestore restore(FileLocation::Resolve(folders.file));
    const fs::path moved = folders.dir.path() / "moved";
    fs::rename(folders.users, moved);
    fs::create_directory_symlink(folders.roots, folders.users);
    restore.PutBack();
    EXPECT_EQ(ReadFileBytes((moved / "a.txt").string()), kOld);
    EXPECT_EQ(FolderNames(moved), std::set<std::string>{"a.txt"});
    EXPECT_EQ(FolderNames(folders.roots), std::set<std::string>{"secret"});
}

struct Planted {
    const char* name;
    void (*make)(const Folders& folders);
};

// What stands under the backup's name is no backup of this program's unless it is a regular
// file; nothing is followed, opened or changed.
TEST(PlantedBackup, ThatIsNoRegularFileIsRefused) {
    const Planted planted[] = {
        {"link", [](const Folders& f) { PlantLink(f.roots / "secret", f.backup); }},
        {"folder",
         [](const Folders& f) {
             fs::remove(f.backup);
             fs::create_directory(f.backup);
         }},
        {"fifo",
         [](const Folders& f) {
             fs::remove(f.backup);
             ASSERT_EQ(::mkfifo(f.backup.c_str(), 0600), 0);
         }},
    };
    for (const Planted& plant : planted) {
        SCOPED_TRACE(plant.name);
        Folders folders;
        plant.make(folders);
        const auto made = folders.Snapshot();
        EXPECT_EQ(Failure([&] { BackupRestore(FileLocation::Resolve(folders.file)).PutBack(); }),
                  "Cannot restore file \"" + folders.file + "\". The backup \"" + folders.backup +
                      "\" is not a regular file");
        EXPECT_EQ(folders.Snapshot(), made);
    }
}

// A walk finds the backup; a link the owner put under the file's name is refused, never
// followed to where it leads.
TEST(PlantedFile, LinkBesideAWalkedBackupIsRefused) {
    Folders folders;
    PlantLink(folders.roots / "secret", folders.file);
    const auto made = folders.Snapshot();
    const std::vector<std::string> listed{folders.users.string()};
    EXPECT_THROW(RestoreListed(listed, WalkOptions{}, Unobserved()), EFCreateError);
    EXPECT_EQ(folders.Snapshot(), made);
}

struct Scenario {
    const char* name;
    bool file_present;
};

// Whatever call fails, the file is either restored, with its backup gone, or left as it
// was with its backup; the restore says which by succeeding or failing.
class RestoreFaults : public ::testing::TestWithParam<Scenario> {};

TEST_P(RestoreFaults, EveryCallFailingLeavesTheFileRestoredOrUntouched) {
    const Scenario& scenario = GetParam();
    std::array<int, testing::kCallKinds> counts{};
    {
        Folders folders(scenario.file_present);
        FaultInjector injector({});
        BackupRestore(FileLocation::Resolve(folders.file)).PutBack();
        for (int kind = 0; kind < testing::kCallKinds; ++kind) {
            counts[kind] = static_cast<int>(injector.Roles(static_cast<Call>(kind)).size());
        }
    }
    int faults = 0;
    for (int kind = 0; kind < testing::kCallKinds; ++kind) {
        for (int nth = 0; nth < counts[kind]; ++nth) {
            for (int error : {EIO, EINVAL}) {
                const Call call = static_cast<Call>(kind);
                SCOPED_TRACE(std::string(testing::CallName(call)) + " #" + std::to_string(nth) +
                             " errno " + std::to_string(error));
                Folders folders(scenario.file_present);
                const Fault fault{call, nth, error, {}};
                std::string failure;
                {
                    FaultInjector injector({}, &fault);
                    failure = Failure(
                        [&] { BackupRestore(FileLocation::Resolve(folders.file)).PutBack(); });
                    EXPECT_TRUE(injector.Fired());
                }
                ++faults;
                const std::set<std::string> names = FolderNames(folders.users);
                if (failure.empty()) {
                    EXPECT_EQ(names, std::set<std::string>{"a.txt"});
                    EXPECT_EQ(ReadFileBytes(folders.file), kOld);
                    continue;
                }
                EXPECT_NE(failure.find(folders.file), std::string::npos) << failure;
                EXPECT_EQ(ReadFileBytes(folders.backup), kOld);
                if (scenario.file_present) {
                    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "a.txt.bak"}));
                    EXPECT_EQ(ReadFileBytes(folders.file), kNew);
                } else {
                    EXPECT_EQ(names, std::set<std::string>{"a.txt.bak"});
                }
            }
        }
    }
    EXPECT_GT(faults, 20);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RestoreFaults,
                         ::testing::Values(Scenario{"FileThere", true},
                                           Scenario{"FileGone", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex
