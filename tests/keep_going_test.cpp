// A conversion run that goes on after a file fails: each failure told in its place, every
// other file converted, on one thread and on several.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "run/batch.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Exists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// What the run told, in order: "s3" started, "d3" done, "f3 <message>" failed.
class KeepingGoing final : public RunObserver {
  public:
    void FileStarted(std::size_t index, const RunFile&) override {
        told.push_back("s" + std::to_string(index));
    }
    void FileDone(std::size_t index, const FileReport&) override {
        told.push_back("d" + std::to_string(index));
    }
    void FileFailed(std::size_t index, const RunFile& file, const std::exception& error) override {
        told.push_back("f" + std::to_string(index));
        failed_paths.push_back(file.path);
        messages.push_back(error.what());
    }
    bool KeepsGoing() const override { return true; }
    bool StopWanted() override { return stop_after_failure && !failed_paths.empty(); }

    std::vector<std::string> told;
    std::vector<std::string> failed_paths;
    std::vector<std::string> messages;
    bool stop_after_failure = false;
};

// How a file is made to fail, and what is left of it.
struct Failure {
    const char* name;
    // Makes the file at `path` one that fails.
    std::function<void(const std::string& path)> make;
    const char* message_start;
    // The file's content afterwards; nullptr: it does not exist.
    const char* left;
};

const char kConverted[] = "ab";
const char kOld[] = "a";
// U+1F600, which GBK lacks: the strict export refuses the file.
const char kLossy[] =
    "\xF0\x9F\x98\x80"
    "a";

const Failure kFailures[] = {
    {"missing", [](const std::string&) {}, "Cannot open file", nullptr},
    {"lossy", [](const std::string& path) { WriteFileBytes(path, kLossy); }, "Cannot convert file",
     kLossy},
    {"backup name taken",
     [](const std::string& path) {
         WriteFileBytes(path, kOld);
         std::filesystem::create_directory(path + ".bak");
     },
     "Cannot create file", kOld},
};

class KeepGoing : public ::testing::TestWithParam<unsigned> {
  protected:
    KeepGoing() {
        settings_.texts = {{u"a", u"ab"}};
        settings_.format = ExportFormat::Ansi;
        settings_.strict = true;
    }

    void Run(const std::vector<std::string>& listed) {
        FixedSteps steps(settings_, gbk_);
        ConvertListed(listed, WalkOptions{}, steps, observer_, GetParam());
    }

    // "s0 d0 s1 f1 ...": each file started, then done or, for those in `failing`, failed.
    static std::vector<std::string> Expected(std::size_t count,
                                             const std::vector<std::size_t>& failing) {
        std::vector<std::string> told;
        for (std::size_t i = 0; i < count; ++i) {
            const bool fails = std::find(failing.begin(), failing.end(), i) != failing.end();
            told.push_back("s" + std::to_string(i));
            told.push_back((fails ? "f" : "d") + std::to_string(i));
        }
        return told;
    }

    static void ExpectConverted(const std::string& path) {
        EXPECT_EQ(ReadFileBytes(path), kConverted) << path;
        EXPECT_EQ(ReadFileBytes(path + ".bak"), kOld) << path;
    }

    static void ExpectLeft(const std::string& path, const Failure& failure) {
        if (failure.left == nullptr) {
            EXPECT_FALSE(Exists(path)) << path;
            return;
        }
        EXPECT_EQ(ReadFileBytes(path), failure.left) << path;
        EXPECT_FALSE(std::filesystem::is_regular_file(path + ".bak")) << path;
    }

    void ExpectMessages(const Failure& failure) {
        for (const std::string& message : observer_.messages) {
            EXPECT_EQ(message.rfind(failure.message_start, 0), 0u) << message;
        }
    }

    TempDir dir_;
    const CodePage gbk_ = CodePage::Open("936");
    ConversionSettings settings_;
    KeepingGoing observer_;
};

// Listed files, three of them failing in the middle (two in a row): each failure is told in
// its place, the rest are converted, in list order.
TEST_P(KeepGoing, ListedFilesGoOnPastEachFailure) {
    constexpr std::size_t kCount = 30;
    const std::vector<std::size_t> failing{5, 15, 16};
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        TempDir dir;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < kCount; ++i) {
            paths.push_back(dir.File(std::to_string(i) + ".txt"));
            WriteFileBytes(paths.back(), kOld);
        }
        for (std::size_t i : failing) {
            std::filesystem::remove(paths[i]);
            failure.make(paths[i]);
        }
        observer_ = KeepingGoing{};
        Run(paths);

        EXPECT_EQ(observer_.told, Expected(kCount, failing));
        EXPECT_EQ(observer_.failed_paths,
                  (std::vector<std::string>{paths[5], paths[15], paths[16]}));
        ExpectMessages(failure);
        for (std::size_t i = 0; i < kCount; ++i) {
            if (std::find(failing.begin(), failing.end(), i) != failing.end()) {
                ExpectLeft(paths[i], failure);
            } else {
                ExpectConverted(paths[i]);
            }
        }
    }
}

// A walked tree with a file in its middle that fails: the walk goes on, in walk order.
TEST_P(KeepGoing, WalkedTreeGoesOnPastAFailure) {
    for (const Failure& failure : {kFailures[1], kFailures[2]}) {
        SCOPED_TRACE(failure.name);
        TempDir dir;
        std::vector<std::string> walked;  // in walk order
        for (const char* folder : {"a", "b", "c"}) {
            std::filesystem::create_directory(dir.path() / folder);
            for (int i = 0; i < 8; ++i) {
                walked.push_back(dir.File(std::string(folder) + "/f" + std::to_string(i) + ".txt"));
                WriteFileBytes(walked.back(), kOld);
            }
        }
        constexpr std::size_t kFailing = 11;  // b/f3.txt
        std::filesystem::remove(walked[kFailing]);
        failure.make(walked[kFailing]);
        observer_ = KeepingGoing{};
        Run({dir.path().string()});

        EXPECT_EQ(observer_.told, Expected(walked.size(), {kFailing}));
        EXPECT_EQ(observer_.failed_paths, std::vector<std::string>{walked[kFailing]});
        ExpectMessages(failure);
        for (std::size_t i = 0; i < walked.size(); ++i) {
            if (i == kFailing) {
                ExpectLeft(walked[i], failure);
            } else {
                ExpectConverted(walked[i]);
            }
        }
    }
}

// A stop is no failure of a file: it ends a run that keeps going. Asked for once the failed
// file is told, the stop comes before the files after it are all taken (a run of several
// threads holds twice as many as its workers in flight): those told done are converted,
// the others untouched.
TEST_P(KeepGoing, StopStillEndsTheRun) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(dir_.File(std::to_string(i) + ".txt"));
        WriteFileBytes(paths.back(), kOld);
    }
    std::filesystem::remove(paths[1]);
    observer_.stop_after_failure = true;
    EXPECT_THROW(Run(paths), EConversionStopped);

    ASSERT_GE(observer_.told.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(observer_.told.begin(), observer_.told.begin() + 4),
              Expected(2, {1}));
    for (std::size_t i = 2; i < paths.size(); ++i) {
        const bool done = std::find(observer_.told.begin(), observer_.told.end(),
                                    "d" + std::to_string(i)) != observer_.told.end();
        EXPECT_EQ(ReadFileBytes(paths[i]), done ? kConverted : kOld) << paths[i];
        EXPECT_EQ(Exists(paths[i] + ".bak"), done) << paths[i];
    }
    EXPECT_EQ(ReadFileBytes(paths.back()), kOld) << "the run went on to the end";
}

INSTANTIATE_TEST_SUITE_P(Threads, KeepGoing, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "j" + std::to_string(info.param); });

}  // namespace
}  // namespace quorvex
