/*
 * Checks the wording of errors: the closing period ErrorBoxText adds, the absolute paths FullPath
 * builds, the trimmed system texts, and the exception messages that join an action, a path and
 * such a text. The path test reads the current folder and makes a real link in a temporary one.
 * The other tests work on values alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/stream_errors.h"
#include "base/system_text.h"
#include "test_files.h"

namespace quorvex {
namespace {

TEST(ErrorBoxText, AppendsPeriodAfterBytesAbove2E) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // Only the last byte decides. A dash is 2D and a quote 22, so neither gets a period, while a
    // slash is 2F and does. The Chinese text ends in BE, which must be compared as unsigned: as a
    // negative char it would fall below 2E.
    for (const Case& c :
         {Case{"", ""},
          Case{"Cannot read file \"/f\". Input/output error",
               "Cannot read file \"/f\". Input/output error."},
          Case{"Ends with a period.", "Ends with a period."},
          Case{"Ends with a dash-", "Ends with a dash-"},
          Case{"Ends with a slash/", "Ends with a slash/."},
          Case{"Ends in quotes\"", "Ends in quotes\""}, Case{"以中文结尾", "以中文结尾."}}) {
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
    }
}

TEST(FullPath, MadeAbsoluteWithoutResolvingLinks) {
    char folder[4096];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    const std::string cwd = folder;
    EXPECT_EQ(FullPath("a.txt"), cwd + "/a.txt");
    EXPECT_EQ(FullPath("sub/../b.txt"), cwd + "/b.txt");
    EXPECT_EQ(FullPath("./c.txt"), cwd + "/c.txt");
    EXPECT_EQ(FullPath("/x//y/./z.txt"), "/x/y/z.txt");
    EXPECT_EQ(FullPath("/link/../\xD6\xD0.txt"), "/\xD6\xD0.txt");

    // Through a real link: resolving it would land in the folder the link points into.
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub" / "deeper");
    std::filesystem::create_directory_symlink("sub/deeper", dir.path() / "link");
    // Following the link to sub/deeper before applying ".." would give sub/x.txt; cutting the text
    // gives x.txt beside the link.
    EXPECT_EQ(FullPath(dir.File("link/../x.txt")), dir.File("x.txt"));
}

TEST(SystemErrorText, TrimCutsTrailingPeriodsSpacesAndControls) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Only the end is cut, so "a.b" keeps its period, while "..." becomes empty. The last text
    // ends in the ideographic full stop, E3 80 82, whose high bytes must not pass for controls.
    for (const Case& c :
         {Case{"Disk full.", "Disk full"}, Case{"x. \r\n", "x"}, Case{"x\t\x7f", "x"},
          Case{"...", ""}, Case{"a.b", "a.b"},
          Case{"\xE5\xA4\xB1\xE8\xB4\xA5\xE3\x80\x82", "\xE5\xA4\xB1\xE8\xB4\xA5\xE3\x80\x82"}}) {
        EXPECT_EQ(TrimSystemText(c.text), c.trimmed) << c.text;
    }
}

TEST(SystemErrorText, CutsTrailingPeriodsSpacesAndControls) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    for (int error = 1; error < 134; ++error) {
        std::string text = SystemErrorText(error);
        ASSERT_FALSE(text.empty());
        unsigned char last = static_cast<unsigned char>(text.back());
        EXPECT_TRUE(last > ' ' && last != '.') << error << ": " << text;
    }
}

TEST(StreamErrors, MessagesAndFamily) {
    EFOpenError open = OpenError("/no/such.txt", ENOENT);
    EXPECT_STREQ(open.what(), "Cannot open file \"/no/such.txt\". No such file or directory");
    EFCreateError create = CreateError("/ro/file.txt", EACCES);
    EXPECT_STREQ(create.what(), "Cannot create file \"/ro/file.txt\". Permission denied");
    EXPECT_STREQ(ReadError("/bad/disk.txt", EIO).what(),
                 "Cannot read file \"/bad/disk.txt\". Input/output error");
    // Error 0 means the read ended early without an errno, so the message carries its own reason
    // instead of a system text.
    EXPECT_STREQ(ReadError("/cut/short.txt", 0).what(),
                 "Cannot read file \"/cut/short.txt\". The file became shorter while it was being "
                 "read");
    EXPECT_STREQ(WriteError("/full/disk.txt", ENOSPC).what(),
                 "Cannot write file \"/full/disk.txt\". No space left on device");

    // Handlers rely on these bases: open and create errors share EFileStreamError, read and write
    // errors share EFilerError.
    EXPECT_TRUE(dynamic_cast<const EFileStreamError*>(&open));
    EXPECT_TRUE(dynamic_cast<const EFileStreamError*>(&create));
    EReadError read = ReadError("/f", EIO);
    EWriteError write = WriteError("/f", EIO);
    EXPECT_TRUE(dynamic_cast<const EFilerError*>(&read));
    EXPECT_TRUE(dynamic_cast<const EFilerError*>(&write));
    EXPECT_TRUE(dynamic_cast<const EStreamError*>(&write));
}

}  // namespace
}  // namespace quorvex
