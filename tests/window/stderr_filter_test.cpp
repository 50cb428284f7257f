#include "stderr_filter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_files.h"

namespace {

using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;

void Say(std::string_view text) {
    ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Lines written by the process and by a process it starts reach the original standard
// error, in order, but for those the filter drops, also where a line came in two writes;
// the last line is passed on without its newline once every writer has let go.
TEST(StderrFilter, DropsPickedLinesAndPassesTheRest) {
    TempDir dir;
    const std::string captured = dir.File("stderr");
    const int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    {
        StderrFilter filter([](std::string_view line) { return line.starts_with("noise"); });
        Say("noise 1\nkept 1\nno");
        Say("ise 2, in two writes\n");
        ASSERT_EQ(std::system("printf 'noise 3\\nkept by a child\\nlast without newline' >&2"), 0);
        filter.End();
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    const std::string expected = "kept 1\nkept by a child\nlast without newline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string got;
    while ((got = ReadFileBytes(captured)).size() < expected.size() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last line comes only once the filter's end has let go of the pipe.
    EXPECT_EQ(got, expected);
}

}  // namespace
