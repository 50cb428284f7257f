// A search run of many files, one after another and on several workers: what it tells and in
// which order, a file that cannot be read told in its place, a stop, and the bound on the
// lines a worker holds ahead of the file being told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "run/batch.h"
#include "test_files.h"

namespace quorvex {
namespace {

using std::string_literals::operator""s;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::Gbk;

// Everything the run tells, in order, one line each.
class Told final : public RunObserver {
  public:
    void FileStarted(std::size_t index, const RunFile& file) override {
        Add("start " + std::to_string(index) + " " + file.path);
    }
    void BinarySkipped(const RunFile& file) override { Add("binary " + file.path); }
    void FileDone(std::size_t index, const FileReport& report) override {
        Add("done " + std::to_string(index) + " " + std::to_string(report.replacements));
        if (stop_after_ && index + 1 == *stop_after_) {
            stop_ = true;
        }
    }
    bool StopWanted() override { return stop_; }

    void Line(const RunFile& file, const FoundLine& line) {
        Add(file.path + ":" + std::to_string(line.number) + ":" + std::string(line.text));
    }
    void Failed(const RunFile& file, const std::exception& error) {
        Add("failed " + file.path + ": " + error.what());
    }
    void StopAfter(std::size_t files) { stop_after_ = files; }

    std::string text;

  private:
    void Add(const std::string& line) { text += line + "\n"; }

    std::optional<std::size_t> stop_after_;
    bool stop_ = false;
};

void Search(const std::vector<std::string>& listed, const SearchPairs& texts, unsigned threads,
            Told& told, const SearchOptions& options = {}) {
    ConversionSettings settings;
    settings.texts = texts;
    SearchListed(
        listed, WalkOptions{}, settings, Gbk(), options,
        [&told](const RunFile& file, const FoundLine& line) { told.Line(file, line); },
        [&told](const RunFile& file, const std::exception& error) { told.Failed(file, error); },
        told, threads);
}

std::string Padded(int number, int width) {
    std::string text = std::to_string(number);
    return std::string(width - std::min<int>(width, static_cast<int>(text.size())), '0') + text;
}

const SearchPairs kZhongwen{{u"中文", u"unused"}};

// Every case runs on one thread and on several: what the run tells must be the same.
class SearchRun : public ::testing::TestWithParam<unsigned> {
  protected:
    TempDir dir_;
};

// A tree of many files, most holding the text on several lines, in UTF-8, GBK and UTF-16LE,
// some of many pieces, some binary: told in walk order, each file's lines in order.
TEST_P(SearchRun, TellsEveryFileInWalkOrder) {
    const std::filesystem::path root = dir_.path() / "tree";
    std::string expected;
    std::size_t index = 0;
    for (int folder = 0; folder < 12; ++folder) {
        const std::filesystem::path sub = root / ("d" + Padded(folder, 2));
        std::filesystem::create_directories(sub);
        for (int file = 0; file < 25; ++file) {
            const int n = folder * 25 + file;
            const std::string name = "f" + Padded(file, 3) + ".txt";
            const std::string path = (sub / name).string();
            if (n % 11 == 5) {
                WriteFileBytes(path, "中文\0binary"s);
                expected += "binary " + path + "\n";
                continue;
            }
            const int lines = n % 3 == 0 ? 0 : n % 7 + 1;
            // Filler enough that the large ones take many pieces.
            const std::string filler((n % 5 == 0 ? 3000 : 10), 'z');
            std::string utf8;
            std::string gbk;
            std::string found;
            for (int line = 1; line <= 2 * lines + 1; ++line) {
                const bool holds = line % 2 == 0;
                const std::string tail = " " + std::to_string(n) + " " + filler;
                utf8 += (holds ? "a中文" : "b") + tail + "\n";
                gbk += (holds ? "a\xD6\xD0\xCE\xC4"s : "b\xD2\xBB"s) + tail + "\n";
                if (holds) {
                    found += path + ":" + std::to_string(line) + ":a中文" + tail + "\n";
                }
            }
            WriteFileBytes(path, n % 2 == 0 ? utf8 : gbk);
            expected += "start " + std::to_string(index) + " " + path + "\n" + found + "done " +
                        std::to_string(index) + " " + std::to_string(lines) + "\n";
            ++index;
        }
    }
    Told told;
    Search({root.string()}, kZhongwen, GetParam(), told, SearchOptions{4096, 4096});
    EXPECT_EQ(told.text, expected);
}

// The system's calls, but a file of that name cannot be opened.
struct RefusingOpen {
    static inline const char* refused = nullptr;
    static int Openat(int folder, const char* name, int flags, mode_t mode) {
        if (std::string_view(name) == refused) {
            errno = EACCES;
            return -1;
        }
        return RealSystemCalls().openat(folder, name, flags, mode);
    }
};

// The walk leaves the reading of each file to the search: one that cannot be opened is told
// where it stands in the walk, and the files after it are still searched.
TEST_P(SearchRun, FileThatCannotBeOpenedIsToldInItsPlace) {
    const std::filesystem::path root = dir_.path() / "tree";
    std::filesystem::create_directories(root);
    for (int file = 0; file < 9; ++file) {
        WriteFileBytes((root / ("f" + std::to_string(file) + ".txt")).string(), "中文\n");
    }
    SystemCalls calls = RealSystemCalls();
    RefusingOpen::refused = "f4.txt";
    calls.openat = &RefusingOpen::Openat;
    Told told;
    {
        const ScopedSystemCalls refusing(calls);
        Search({root.string()}, kZhongwen, GetParam(), told);
    }
    std::string expected;
    for (int file = 0; file < 9; ++file) {
        const std::string path = (root / ("f" + std::to_string(file) + ".txt")).string();
        const std::string i = std::to_string(file);
        expected += "start " + i + " " + path + "\n";
        expected += file == 4 ? "failed " + path + ": " + OpenError(path, EACCES).what() + "\n"
                              : path + ":1:中文\n";
        expected += "done " + i + " " + (file == 4 ? "0" : "1") + "\n";
    }
    EXPECT_EQ(told.text, expected);
}

// A stop wanted once the third file is told ends the run there: those told stay, nothing
// after them is told, however far the workers got.
TEST_P(SearchRun, StopEndsTheRunAfterTheFilesTold) {
    const std::filesystem::path root = dir_.path() / "tree";
    std::filesystem::create_directories(root);
    std::string expected;
    for (int file = 0; file < 200; ++file) {
        const std::string path = (root / ("f" + Padded(file, 3) + ".txt")).string();
        WriteFileBytes(path, "中文\n");
        if (file < 3) {
            const std::string i = std::to_string(file);
            expected += "start " + i + " " + path + "\n" + path + ":1:中文\ndone " + i + " 1\n";
        }
    }
    Told told;
    told.StopAfter(3);
    EXPECT_THROW(Search({root.string()}, kZhongwen, GetParam(), told), EConversionStopped);
    EXPECT_EQ(told.text, expected);
}

INSTANTIATE_TEST_SUITE_P(Threads, SearchRun, ::testing::Values(1u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

// How far the file of many lines has been read, and which thread opened it.
struct WatchedReads {
    static inline std::atomic<int> fd{-1};
    static inline std::atomic<long> opener{0};
    static inline std::atomic<std::uint64_t> furthest{0};
    static ssize_t Pread(int file, void* buffer, std::size_t size, off_t offset) {
        const ssize_t got = RealSystemCalls().pread(file, buffer, size, offset);
        if (got > 0 && file == fd) {
            furthest = std::max<std::uint64_t>(furthest, offset + got);
        }
        return got;
    }
    static int Openat(int folder, const char* name, int flags, mode_t mode) {
        const int opened = RealSystemCalls().openat(folder, name, flags, mode);
        if (std::string_view(name) == "many.txt") {
            fd = opened;
            opener = ::syscall(SYS_gettid);
        }
        return opened;
    }
};

// Whether the thread sleeps (waits on a lock or a condition), as the kernel says.
bool Sleeps(long thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'S';
}

class HeldLinesBound : public ::testing::TestWithParam<unsigned> {};

// While the caller's thread is held up telling the first line, the worker searching a file
// of many matching lines goes on only until its file holds 1 MiB of lines, and then waits:
// in pieces of 2 MiB, it never reads the second (no reading ahead for a file of two).
// Without the bound it would read on and hold every line of the file.
TEST_P(HeldLinesBound, WorkerWaitsWhileItsFileHoldsTooManyLines) {
    TempDir dir;
    // GBK, which the recognition tells from the first piece: UTF-8 would be read whole first.
    const std::string line = "\xD6\xD0\xCE\xC4 " + std::string(50, 'x') + "\n";
    std::string content;
    while (content.size() < (std::size_t{4} << 20)) {
        content += line;
    }
    const std::filesystem::path folder = dir.path() / "tree";
    std::filesystem::create_directories(folder);
    WriteFileBytes((folder / "many.txt").string(), content);
    WatchedReads::fd = -1;
    WatchedReads::opener = 0;
    WatchedReads::furthest = 0;
    SystemCalls calls = RealSystemCalls();
    calls.pread = &WatchedReads::Pread;
    calls.openat = &WatchedReads::Openat;
    const ScopedSystemCalls watched(calls);
    ConversionSettings settings;
    settings.texts = kZhongwen;
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    std::uint64_t furthest_while_held = 0;
    std::size_t told = 0;
    const std::vector<std::string> listed{folder.string()};
    SearchListed(
        listed, WalkOptions{}, settings, Gbk(), SearchOptions{kPiece, kReplacedChunkSize},
        [&](const RunFile&, const FoundLine&) {
            if (told++ > 0) {
                return;
            }
            // The worker has gone as far as it goes once it sleeps: waiting for room for its
            // lines, or (without a bound) done with the file and waiting for another.
            while (!Sleeps(WatchedReads::opener)) {
                std::this_thread::yield();
            }
            furthest_while_held = WatchedReads::furthest;
        },
        [](const RunFile&, const std::exception& error) { ADD_FAILURE() << error.what(); },
        Unobserved(), GetParam());
    EXPECT_EQ(told, content.size() / line.size());
    EXPECT_GT(furthest_while_held, 0u);
    EXPECT_LE(furthest_while_held, kPiece);
}

INSTANTIATE_TEST_SUITE_P(Threads, HeldLinesBound, ::testing::Values(2u),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

}  // namespace
}  // namespace quorvex
