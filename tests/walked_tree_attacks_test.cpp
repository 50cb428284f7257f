// The owner of a folder that root's run walks races the run: they swap a folder or a file
// the walk found for a link (or for another file) between the walk's look and the run's
// work on it. Whatever they do, nothing outside their own tree is read, shown or written.
// Each race is made deterministic: a lock the owner holds, or a step of the walk itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_errors.h"
#include "fault_injection.h"
#include "run/batch.h"
#include "run/restore_listed.h"
#include "test_files.h"
#include "text/code_page.h"

namespace quorvex {
namespace {

using testing::Call;
using testing::Fault;
using testing::FaultInjector;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

// 中文abc in GBK, and the same with 中 replaced by 之.
const std::string kUsers =
    "\xD6\xD0\xCE\xC4"
    "abc\n";
const std::string kConverted =
    "\xD6\xAE\xCE\xC4"
    "abc\n";
// Root's file: two occurrences, so that a dry run that reads it counts 2, not 1.
const std::string kRoots = "\xD6\xD0\xD6\xD0 root's secret\n";
const std::string kRootsBackup = "root's old secret\n";

ConversionSettings Settings() {
    return {{{u"中", u"之"}}, ExportFormat::Keep};
}

enum class Mode { Convert1, Convert4, DryRun, Diff, Restore };

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
    const char* names[] = {"Convert1", "Convert4", "DryRun", "Diff", "Restore"};
    return names[static_cast<int>(info.param)];
}

class Reports final : public RunObserver {
  public:
    void FileDone(std::size_t, const FileReport& report) override {
        replacements.push_back(report.replacements);
    }
    std::vector<std::size_t> replacements;
};

// What a run in `mode` of the listed `root` did: the diff it wrote, the counts it reported.
struct Outcome {
    std::string diff;
    std::vector<std::size_t> replacements;
};

Outcome RunIn(Mode mode, const std::string& root) {
    const std::vector<std::string> listed{root};
    const CodePage gbk = CodePage::Open("936");
    const ConversionSettings settings = Settings();
    Outcome outcome;
    Reports reports;
    switch (mode) {
        case Mode::Convert1:
        case Mode::Convert4: {
            FixedSteps steps(settings, gbk);
            ConvertListed(listed, WalkOptions{}, steps, reports, mode == Mode::Convert1 ? 1 : 4);
            break;
        }
        case Mode::DryRun:
            PreviewListed(listed, WalkOptions{}, settings, gbk, reports);
            break;
        case Mode::Diff:
            DiffListed(
                listed, WalkOptions{}, settings, gbk, DiffOptions{},
                [&](std::string_view text) { outcome.diff += text; }, reports);
            break;
        case Mode::Restore:
            RestoreListed(listed, WalkOptions{}, reports);
            break;
    }
    outcome.replacements = reports.replacements;
    return outcome;
}

// Waits for a state, not for a time; the deadline only keeps a broken run from hanging.
template <class Condition>
bool WaitFor(const Condition& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FolderSwap : public ::testing::TestWithParam<Mode> {};

// The owner holds the lock of tree/sub/a.txt; while root's run waits for it, they rename
// sub away and put a link to root's folder in its place, then let go. The rest of sub is
// what the walk listed: it is done where it is now, and root's folder is never touched.
TEST_P(FolderSwap, DuringALockWaitKeepsTheRunInTheFolderItListed) {
    const Mode mode = GetParam();
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    const fs::path sub = tree / "sub";
    const fs::path moved = tree / "moved";
    const fs::path roots = dir.path() / "roots";
    fs::create_directories(sub);
    fs::create_directory(roots);
    for (const char* name : {"a.txt", "b.txt"}) {
        WriteFileBytes((sub / name).string(), kUsers);
        if (mode == Mode::Restore) {
            WriteFileBytes((sub / name).string() + ".bak", kUsers + "old\n");
        }
    }
    WriteFileBytes((roots / "b.txt").string(), kRoots);
    WriteFileBytes((roots / "b.txt.bak").string(), kRootsBackup);

    const int held = ::open((sub / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Outcome outcome;
    std::string failure;
    {
        FaultInjector injector({});
        auto run = std::async(std::launch::async, [&] {
            try {
                outcome = RunIn(mode, tree.string());
            } catch (const EStreamError& error) {
                failure = error.what();
            }
        });
        const bool waited = WaitFor([&] { return injector.Roles(Call::Flock).size() >= 2; });
        if (waited) {
            fs::rename(sub, moved);
            fs::create_directory_symlink(roots, sub);
        }
        ::close(held);
        run.get();
        ASSERT_TRUE(waited) << "the run never waited for the lock";
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(FolderNames(roots), (std::set<std::string>{"b.txt", "b.txt.bak"}));
    EXPECT_EQ(ReadFileBytes((roots / "b.txt").string()), kRoots);
    EXPECT_EQ(ReadFileBytes((roots / "b.txt.bak").string()), kRootsBackup);
    EXPECT_EQ(outcome.diff.find("secret"), std::string::npos) << outcome.diff;
    for (std::size_t count : outcome.replacements) {
        EXPECT_LE(count, 1u) << "root's file was read";
    }
    if (mode == Mode::Convert1 || mode == Mode::Convert4) {
        EXPECT_EQ(ReadFileBytes((moved / "b.txt").string()), kConverted);
    }
    if (mode == Mode::Restore) {
        EXPECT_EQ(ReadFileBytes((moved / "b.txt").string()), kUsers + "old\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRun, FolderSwap,
                         ::testing::Values(Mode::Convert1, Mode::Convert4, Mode::DryRun, Mode::Diff,
                                           Mode::Restore),
                         ModeName);

struct FileSwapCase {
    const char* name;
    unsigned threads;
    bool to_link;  // a link to root's file; otherwise another file of the owner's
};

class FileSwap : public ::testing::TestWithParam<FileSwapCase> {};

// The owner swaps a file the walk found, after the walk opened it to read its start and
// before the run opens it to convert it: for a link to root's file, or for another file.
// The run refuses it as changed and nothing is written anywhere.
TEST_P(FileSwap, AfterTheWalkReadItIsRefusedAsChanged) {
    const FileSwapCase& swap = GetParam();
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directory(tree);
    const std::string file = (tree / "b.txt").string();
    const std::string other = (dir.path() / "other.txt").string();
    const std::string secret = (dir.path() / "secret.txt").string();
    WriteFileBytes(file, kUsers);
    WriteFileBytes(other, kUsers + "other\n");
    WriteFileBytes(secret, kRoots);
    // The walk's first read is of b.txt's start (no ignore files are read): the file is
    // swapped just then, through the descriptor the walk already holds.
    const Fault meanwhile{Call::Pread, 0, 0, [&] {
                              if (swap.to_link) {
                                  fs::remove(file);
                                  fs::create_symlink(secret, file);
                              } else {
                                  fs::rename(other, file);
                              }
                          }};
    WalkOptions walk;
    walk.no_ignore = true;
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps(Settings(), gbk);
    std::string failure;
    {
        FaultInjector injector({}, &meanwhile);
        try {
            ConvertListed(std::vector<std::string>{tree.string()}, walk, steps, Unobserved(),
                          swap.threads);
        } catch (const EWriteError& error) {
            failure = error.what();
        }
        ASSERT_TRUE(injector.Fired()) << "the file was never swapped";
    }
    EXPECT_NE(failure.find("The file was changed while it was converted"), std::string::npos)
        << failure;
    EXPECT_EQ(ReadFileBytes(secret), kRoots);
    std::set<std::string> names{"tree", "secret.txt"};
    if (swap.to_link) {
        names.insert("other.txt");
    }
    EXPECT_EQ(FolderNames(dir.path()), names);
    EXPECT_EQ(FolderNames(tree), std::set<std::string>{"b.txt"});
}

INSTANTIATE_TEST_SUITE_P(Swaps, FileSwap,
                         ::testing::Values(FileSwapCase{"LinkOneThread", 1, true},
                                           FileSwapCase{"LinkFourThreads", 4, true},
                                           FileSwapCase{"OtherFileOneThread", 1, false},
                                           FileSwapCase{"OtherFileFourThreads", 4, false}),
                         [](const ::testing::TestParamInfo<FileSwapCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace quorvex
