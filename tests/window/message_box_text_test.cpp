// Every box the window shows holds its whole text, wrapped inside the box and the box inside
// the screen, however long the text and whatever the scale (the window tests run once more
// with QT_SCALE_FACTOR=2); a path with no place to break is broken all the same, and what
// the box gives to copy is the real text.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "box_checks.h"
#include "breakable_text.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

constexpr int kPathLength = 300;

// A path of kPathLength characters under `folder`, made of `component` and '/' (or of
// `component` alone when it has no '/' of its own and `slashes` is false).
std::string LongPath(const std::string& folder, const QString& component, bool slashes) {
    QString path = QString::fromStdString(folder) + u'/';
    while (path.size() < kPathLength) {
        path += component;
        if (slashes) {
            path += u'/';
        }
    }
    path.truncate(kPathLength - 4);
    return (path + QStringLiteral(".txt")).toStdString();
}

struct PathCase {
    const char* name;
    QString component;
    bool slashes;
};

const PathCase kPaths[] = {
    {"ChineseFolders", QStringLiteral("数据目录/子文件夹二号"), true},
    {"LatinFolders", QStringLiteral("projects/archive-2024"), true},
    {"NoSlashFor300Characters", QStringLiteral("n"), false},
    {"WhatReadsAsMarkup", QStringLiteral("<b>粗体</b>"), true},
};

// The ways the window comes to show a box: `path` a missing file's path where it takes one.
struct BoxCase {
    const char* name;
    bool takes_path;
    std::function<void(TForm1&, const std::string& path, const TempDir& dir)> show;
};

void SetTexts(TForm1& form, const QString& find, const QString& replacement) {
    form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(find);
    form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(replacement);
}

// A file converted once, so that the next start asks whether to convert it again.
void ConvertOnce(TForm1& form, const TempDir& dir) {
    WriteFileBytes(dir.File("a.txt"), "a");
    form.AddFile(dir.File("a.txt"));
    SetTexts(form, QStringLiteral("a"), QStringLiteral("b"));
    form.Button1Click();
}

const BoxCase kBoxesWithAPath[] = {
    {"ErrorOfAMissingFile", true,
     [](TForm1& form, const std::string& path, const TempDir&) {
         form.AddFile(path);
         SetTexts(form, QStringLiteral("a"), QStringLiteral("b"));
         form.Button1Click();
     }},
    {"ErrorOfAPatternInThePreview", true,
     [](TForm1& form, const std::string& path, const TempDir& dir) {
         WriteFileBytes(dir.File("a.txt"), "a");
         form.AddFile(dir.File("a.txt"));
         form.findChild<QAction*>(QStringLiteral("RegexOption"))->trigger();
         SetTexts(form, QStringLiteral("(") + QString::fromStdString(path), QString());
         form.Files().Select(0);
         form.PreviewSelectedRow();
     }},
};

const BoxCase kBoxesWithAFixedText[] = {
    {"InformationNoFiles", false,
     [](TForm1& form, const std::string&, const TempDir&) { form.Button1Click(); }},
    {"InformationNothingSelected", false,
     [](TForm1& form, const std::string&, const TempDir&) {
         form.AddFile("/a");
         form.Files().Select(-1);
         form.m_delClick();
     }},
    {"InformationCompleted", false,
     [](TForm1& form, const std::string&, const TempDir& dir) { ConvertOnce(form, dir); }},
    {"QuestionClearTheList", false,
     [](TForm1& form, const std::string&, const TempDir&) {
         form.AddFile("/a");
         form.m_delallClick();
     }},
    {"QuestionConvertAgain", false,
     [](TForm1& form, const std::string&, const TempDir& dir) {
         ConvertOnce(form, dir);
         form.Button1Click();
     }},
};

void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << box.name;
}
void PrintTo(const PathCase& path, std::ostream* out) {
    *out << path.name;
}

using BoxAndPath = std::tuple<BoxCase, PathCase>;

class MessageBoxText : public Window, public ::testing::WithParamInterface<BoxAndPath> {};

TEST_P(MessageBoxText, ShowsAllOfItsText) {
    const auto& [box_case, path_case] = GetParam();
    TempDir dir;
    const std::string path = LongPath(dir.File("missing"), path_case.component, path_case.slashes);
    ASSERT_EQ(QString::fromStdString(path).size(), kPathLength);
    auto form = Open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    int checked = 0;
    dialogs_.answer = QMessageBox::No;
    dialogs_.while_shown = [&](QMessageBox& box) {
        ExpectWholeTextShown(box, dialogs_.boxes.back().text);
        ++checked;
    };
    box_case.show(*form, path, dir);
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_EQ(checked, static_cast<int>(dialogs_.boxes.size()));
    const QString last_text = dialogs_.boxes.back().text;
    if (box_case.takes_path) {
        EXPECT_TRUE(last_text.contains(QString::fromStdString(path))) << last_text.toStdString();
    }
}

std::string CaseName(const ::testing::TestParamInfo<BoxAndPath>& info) {
    const auto& [box_case, path_case] = info.param;
    return std::string(box_case.name) +
           (box_case.takes_path ? "_" + std::string(path_case.name) : "");
}

INSTANTIATE_TEST_SUITE_P(EveryBox, MessageBoxText,
                         ::testing::Combine(::testing::ValuesIn(kBoxesWithAPath),
                                            ::testing::ValuesIn(kPaths)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EveryFixedBox, MessageBoxText,
                         ::testing::Combine(::testing::ValuesIn(kBoxesWithAFixedText),
                                            ::testing::Values(kPaths[0])),
                         CaseName);

}  // namespace
