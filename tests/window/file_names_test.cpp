/*
 * Checks how file names that may not be UTF-8 are displayed and used. PathText is first tried
 * alone on raw bytes, then the window is checked for its tooltips and for converting a file under
 * its original name.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <filesystem>

#include "path_text.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

struct NameCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    const char* bytes;
    const char* shown;  // UTF-8
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class PathTextRule : public ::testing::TestWithParam<NameCase> {
  protected:
    const quorvex::CodePage gbk_ = quorvex::CodePage::Open("936");
};

TEST_P(PathTextRule, ReadsThePathAsTheSystemThatNamedItWould) {
    EXPECT_EQ(PathText(GetParam().bytes, gbk_).toStdString(), GetParam().shown);
}

// In the last case 0x81 needs a second byte of at least 0x40, but the space is 0x20. Only the lead
// byte turns into U+FFFD, and the space is kept.
INSTANTIATE_TEST_SUITE_P(
    Names, PathTextRule,
    ::testing::Values(NameCase{"Ascii", "/d/a b.txt", "/d/a b.txt"},
                      NameCase{"Utf8", "/d/\xE4\xB8\xAD.txt", "/d/中.txt"},
                      // D6 D0 is no UTF-8; in GBK it is 中
                      NameCase{"Gbk", "/d/\xD6\xD0.txt", "/d/中.txt"},
                      // valid in both (GBK would read 涓?): UTF-8 comes first
                      NameCase{"BothUtf8First", "/\xE4\xB8\xAD", "/中"},
                      // a GBK lead byte before a space is neither UTF-8 nor GBK
                      NameCase{"Neither", "/d/\x81 .txt", "/d/\uFFFD .txt"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

class FileNames : public Window {};

TEST_F(FileNames, EveryRowHasItsFullPathAsTooltip) {
    const std::string here = std::filesystem::current_path().native();
    auto form = Open({"rel/../a.txt", "/d/\xD6\xD0.txt", "/" + std::string(300, 'x') + "/end.txt"});
    auto* list = Find<QTableWidget>(*form, "m_list");
    // The tooltip is absolute and "rel/.." is folded away, although no folder "rel" is made here.
    EXPECT_EQ(list->item(0, 0)->toolTip().toStdString(), here + "/a.txt");
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("rel/../a.txt")) << "shown as given";
    EXPECT_EQ(list->item(1, 0)->toolTip(), QStringLiteral("/d/中.txt"));
    EXPECT_TRUE(list->item(2, 0)->toolTip().endsWith(QStringLiteral("/end.txt")));
}

TEST_F(FileNames, AGbkNamedFileIsConvertedUnderItsOwnBytes) {
    TempDir dir;
    const std::string path = dir.File("\xD6\xD0.txt");
    WriteFileBytes(path, "abc");
    auto form = Open({path});
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("b"));
    Click(*form, "Button1");
    // The list keeps the raw bytes D6 D0; a path rebuilt from the shown text would name another
    // file. The backup adds ".bak" to those same bytes.
    EXPECT_EQ(form->Files().Path(0), path);
    EXPECT_EQ(ReadFileBytes(path), "ac");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "abc");
    EXPECT_EQ(Statuses(*form), QStringList{"OK"});
}

}  // namespace
