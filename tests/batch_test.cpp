#include "batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "stream_errors.h"
#include "test_files.h"

namespace quorvex {
namespace {

using testing::Exists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class Batch : public ::testing::Test {
  protected:
    BatchCallbacks Recorder() {
        BatchCallbacks callbacks;
        callbacks.file_started = [this](std::size_t index) { started_.push_back(index); };
        callbacks.file_done = [this](std::size_t index, const FileReport& report) {
            done_.push_back(index);
            replacements_.push_back(report.replacements);
        };
        return callbacks;
    }

    TempDir dir_;
    const CodePage gbk_ = CodePage::Open("936");
    const ConversionSettings settings_{{u"a", u"ab"}, ExportFormat::Keep};
    std::vector<std::size_t> started_;
    std::vector<std::size_t> done_;
    std::vector<std::size_t> replacements_;
};

TEST_F(Batch, ConvertsInListOrder) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[1], "aa");
    ConvertAll(paths, settings_, gbk_, Recorder());
    EXPECT_EQ(started_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(done_, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(ReadFileBytes(paths[1]), "abab");
}

TEST_F(Batch, StopsAtTheFirstFailure) {
    const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("missing.txt"),
                                         dir_.File("3.txt")};
    WriteFileBytes(paths[0], "a");
    WriteFileBytes(paths[2], "a");
    try {
        ConvertAll(paths, settings_, gbk_, Recorder());
        FAIL() << "the missing file was not reported";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + paths[1] + "\". No such file or directory");
    }
    EXPECT_EQ(done_, (std::vector<std::size_t>{0}));
    EXPECT_EQ(ReadFileBytes(paths[0]), "ab");
    EXPECT_EQ(ReadFileBytes(paths[2]), "a");
    EXPECT_FALSE(Exists(paths[2] + ".bak"));
}

TEST_F(Batch, SamePathTwiceIsConvertedTwiceAndTheFirstBackupStays) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "a");
    ConvertAll(std::vector<std::string>{path, path}, settings_, gbk_, Recorder());
    EXPECT_EQ(ReadFileBytes(path), "abb");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "a");
}

TEST_F(Batch, PreviewTouchesNothing) {
    const std::string path = dir_.File("1.txt");
    WriteFileBytes(path, "aaa");
    ConvertAll(std::vector<std::string>{path}, settings_, gbk_, Recorder(), BatchMode::Preview);
    EXPECT_EQ(replacements_, (std::vector<std::size_t>{3}));
    EXPECT_EQ(ReadFileBytes(path), "aaa");
    EXPECT_FALSE(Exists(path + ".bak"));
}

}  // namespace
}  // namespace quorvex
