// Listed files of one folder share its handle, yet each file's path is still looked up in
// its turn: a folder renamed, made again or swapped for a link between two files of a run
// sends the later file where its path leads then, never into the folder held before.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "pump/run_observer.h"
#include "test_files.h"
#include "text/code_page.h"
#include "whole_content.h"

namespace quorvex {
namespace {

using testing::Call;
using testing::Fault;
using testing::FaultInjector;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

struct Swap {
    const char* name;
    // Done to the folder "a" (and its neighbours) just before the second file's folder is
    // looked up; empty for none.
    const char* command;
    // Where the second file's conversion must land, and where nothing may change.
    const char* converted;
    const char* untouched;
};

const Swap kSwaps[] = {
    {"kept", "", "a/y.txt", ""},
    {"renamed_and_made_again", "mv a a.old && mkdir a && echo x > a/y.txt", "a/y.txt",
     "a.old/y.txt"},
    {"swapped_for_a_link", "mv a a.old && ln -s other a", "other/y.txt", "a.old/y.txt"},
};

class ListedFolders : public ::testing::TestWithParam<std::tuple<Swap, unsigned>> {};

TEST_P(ListedFolders, ALaterFileOfTheFolderGoesWhereItsPathLeadsThen) {
    const auto& [swap, threads] = GetParam();
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("other").c_str(), 0755), 0);
    for (const char* name : {"a/x.txt", "a/y.txt", "other/y.txt"}) {
        WriteFileBytes(dir.File(name), "x\n");
    }
    const std::vector<std::string> paths{dir.File("a/x.txt"), dir.File("a/y.txt")};
    const std::string command = "cd '" + dir.path().string() + "' && " + swap.command;
    // The calls of the first file, in list order on the run's opening thread: the look at
    // its folder's handle, the look at the file; then the look at the second file's folder
    // path, before which the folder is swapped.
    const Fault meanwhile{Call::Statx, 2, 0, [&] {
                              if (*swap.command != '\0') {
                                  ASSERT_EQ(std::system(command.c_str()), 0);
                              }
                          }};
    int folder_opens = 0;
    {
        FaultInjector injector({}, &meanwhile);
        testing::ConvertAll(paths, ConversionSettings{{{u"x", u"y"}}, ExportFormat::Keep},
                            CodePage::Open("936"), Unobserved(), threads);
        EXPECT_TRUE(injector.Fired());
        folder_opens = static_cast<int>(injector.Roles(Call::Open).size());
    }
    const std::string first = *swap.untouched != '\0' ? "a.old/x.txt" : "a/x.txt";
    EXPECT_EQ(ReadFileBytes(dir.File(first)), "y\n");
    EXPECT_EQ(ReadFileBytes(dir.File(swap.converted)), "y\n");
    EXPECT_TRUE(testing::Exists(dir.File(std::string(swap.converted) + ".bak")));
    if (*swap.untouched != '\0') {
        EXPECT_EQ(ReadFileBytes(dir.File(swap.untouched)), "x\n")
            << "the second file was converted in the folder held, not where its path led";
        EXPECT_FALSE(testing::Exists(dir.File(std::string(swap.untouched) + ".bak")));
        EXPECT_EQ(folder_opens, 2);
    } else {
        EXPECT_EQ(folder_opens, 1) << "the folder was opened again for a file of the same folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, ListedFolders,
                         ::testing::Combine(::testing::ValuesIn(kSwaps), ::testing::Values(1u, 2u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_j" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace quorvex
