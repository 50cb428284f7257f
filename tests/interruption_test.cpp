// A run killed outright (kill -9) at any moment: every file's old bytes are still under
// its name or its NAME.bak, no file is cut off, and no temporary file is left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_errors.h"
#include "run/batch.h"
#include "test_files.h"
#include "text/code_page.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// 中文abc中, in GBK, and what it becomes with 中 → 之.
const std::string kOldLine =
    "\xD6\xD0\xCE\xC4"
    "abc\xD6\xD0\n";
const std::string kNewLine =
    "\xD6\xAE\xCE\xC4"
    "abc\xD6\xAE\n";

constexpr int kSmallFiles = 200;
constexpr std::size_t kLargeLines = 800'000;  // about 9 MiB, several pieces

std::string Lines(const std::string& line, std::size_t count) {
    std::string text;
    text.reserve(line.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

struct Batch {
    explicit Batch(const std::filesystem::path& folder) {
        for (int i = 0; i < kSmallFiles; ++i) {
            Add(folder, "small" + std::to_string(i) + ".txt", 1 + i % 7);
        }
        Add(folder, "large.txt", kLargeLines);
    }
    void Add(const std::filesystem::path& folder, const std::string& name, std::size_t lines) {
        const std::string path = (folder / name).string();
        WriteFileBytes(path, Lines(kOldLine, lines));
        paths.push_back(path);
        line_counts[name] = lines;
    }
    std::vector<std::string> paths;
    std::map<std::string, std::size_t> line_counts;
};

// Converts the batch in a child process, on `threads` threads.
pid_t StartConversion(const Batch& batch, unsigned threads) {
    const pid_t child = ::fork();
    if (child == 0) {
        const CodePage gbk = CodePage::Open("936");
        testing::ConvertAll(batch.paths, ConversionSettings{{{u"中", u"之"}}, ExportFormat::Keep},
                            gbk, Unobserved(), threads);
        ::_exit(0);
    }
    return child;
}

// How the child ended: killed, or its own exit once done.
int WaitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

struct Leftovers {
    int converted = 0;
    // New content under a temporary name beside its untouched file: what a kill between
    // naming the new file and the exchange of names leaves (one step, but not an atomic one).
    int named_not_renamed = 0;
    // The old file under a temporary name beside its new content, a second name of its
    // backup: what a kill between the exchange and the removal of that name leaves.
    int exchanged_not_removed = 0;
};

// Whether `stray` is the complete new content of a file of the batch that still holds its
// old content.
bool IsNewContentNotYetInPlace(const std::filesystem::path& folder, const Batch& batch,
                               const std::string& stray) {
    const std::string content = ReadFileBytes((folder / stray).string());
    for (const auto& [name, lines] : batch.line_counts) {
        if (content == Lines(kNewLine, lines) &&
            ReadFileBytes((folder / name).string()) == Lines(kOldLine, lines)) {
            return true;
        }
    }
    return false;
}

// Whether `stray` is the old file of a converted file of the batch, still under the name the
// exchange gave it: the same file as its backup.
bool IsOldFileNotYetRemoved(const std::filesystem::path& folder, const Batch& batch,
                            const std::string& stray) {
    struct stat moved_out {};
    if (::stat((folder / stray).c_str(), &moved_out) != 0) {
        return false;
    }
    for (const auto& [name, lines] : batch.line_counts) {
        struct stat backup {};
        if (::stat((folder / (name + ".bak")).c_str(), &backup) == 0 &&
            backup.st_ino == moved_out.st_ino &&
            ReadFileBytes((folder / name).string()) == Lines(kNewLine, lines)) {
            return true;
        }
    }
    return false;
}

Leftovers CheckFolder(const std::filesystem::path& folder, const Batch& batch) {
    Leftovers found;
    for (const auto& [name, lines] : batch.line_counts) {
        const std::string path = (folder / name).string();
        const std::string content = ReadFileBytes(path);
        const std::string old_content = Lines(kOldLine, lines);
        const bool backed_up = std::filesystem::exists(path + ".bak");
        if (backed_up) {
            EXPECT_TRUE(ReadFileBytes(path + ".bak") == old_content) << name << ".bak is not whole";
        }
        if (content == old_content) {
            continue;
        }
        EXPECT_TRUE(content == Lines(kNewLine, lines)) << name << " is neither old nor new";
        EXPECT_TRUE(backed_up) << name << " was converted without its backup";
        ++found.converted;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".bak")) {
            name.resize(name.size() - 4);
        }
        if (batch.line_counts.count(name)) {
            continue;
        }
        const bool first_stray = found.named_not_renamed + found.exchanged_not_removed == 0;
        if (first_stray && IsNewContentNotYetInPlace(folder, batch, name)) {
            ++found.named_not_renamed;
        } else if (first_stray && IsOldFileNotYetRemoved(folder, batch, name)) {
            ++found.exchanged_not_removed;
        } else {
            ADD_FAILURE() << "left behind: " << entry.path().filename();
        }
    }
    return found;
}

// One file after another, and with files prepared ahead on several threads: those are
// never named before their turn, so a kill leaves no more behind.
class Interruption : public ::testing::TestWithParam<unsigned> {};

TEST_P(Interruption, KillAtAnyMomentLosesNothingAndLeavesNothingBehind) {
    // How long an uninterrupted run takes here, to spread the kills over it.
    std::chrono::microseconds whole_run;
    {
        TempDir dir;
        const Batch batch(dir.path());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(WaitFor(StartConversion(batch, GetParam())), 0) << "the run failed";
        whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_EQ(CheckFolder(dir.path(), batch).converted, kSmallFiles + 1);
    }
    std::mt19937 random(20261216);
    std::uniform_int_distribution<long> moment(0, whole_run.count());
    int killed_midway = 0;
    int named_not_renamed = 0;
    int exchanged_not_removed = 0;
    for (int round = 0; round < 25 && !HasFailure(); ++round) {
        TempDir dir;
        const Batch batch(dir.path());
        const std::chrono::microseconds delay(moment(random));
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " µs");
        const pid_t child = StartConversion(batch, GetParam());
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        const int status = WaitFor(child);
        const Leftovers found = CheckFolder(dir.path(), batch);
        if (WIFSIGNALED(status) && found.converted <= kSmallFiles) {
            ++killed_midway;
        }
        named_not_renamed += found.named_not_renamed;
        exchanged_not_removed += found.exchanged_not_removed;
    }
    RecordProperty("killed_between_naming_and_exchange", named_not_renamed);
    RecordProperty("killed_between_exchange_and_removal", exchanged_not_removed);
    // Kills that all came too late would prove nothing.
    EXPECT_GE(killed_midway, 5);
}

INSTANTIATE_TEST_SUITE_P(Threads, Interruption, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator{}));
}

// Asks to stop once so much of the file is done.
class StopAfter final : public RunObserver {
  public:
    explicit StopAfter(std::uint64_t bytes) : bytes_(bytes) {}
    void FileProgress(std::size_t, std::uint64_t done, std::uint64_t) override {
        stop_ = stop_ || done >= bytes_;
    }
    bool StopWanted() override { return stop_; }

  private:
    const std::uint64_t bytes_;
    bool stop_ = false;
};

class StopHalfway : public ::testing::TestWithParam<unsigned> {};

// A run stopped well into a large file (more than is let go of in the background) leaves
// it as it was and nothing beside it, and the content it dropped is let go of: no
// descriptor stays open.
TEST_P(StopHalfway, LeavesALargeFileAsItWasAndLetsGoOfWhatItDropped) {
    TempDir dir;
    const std::string path = dir.File("large.txt");
    const std::string content(96 << 20, 'a');
    WriteFileBytes(path, content);
    const CodePage gbk = CodePage::Open("936");
    FixedSteps steps(ConversionSettings{{{u"a", u"b"}}, ExportFormat::Keep}, gbk);
    StopAfter observer(80 << 20);
    const std::size_t open_before = OpenDescriptors();

    const std::vector<RunFile> files{{path}};
    EXPECT_THROW(ConvertFiles(files, steps, observer, GetParam()), EConversionStopped);

    EXPECT_TRUE(ReadFileBytes(path) == content) << "the file changed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator{}),
              1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OpenDescriptors() > open_before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(OpenDescriptors(), open_before);
}

INSTANTIATE_TEST_SUITE_P(Threads, StopHalfway, ::testing::Values(1u, 2u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

}  // namespace
}  // namespace quorvex
