// What the window tells of a run that did not go plainly: characters the export lost, files
// refused under "严格模式", a batch that goes on past a failure under "出错时继续", and the
// rows "从备份恢复" has nothing to put back for.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "window_fixture.h"

namespace {

using quorvex::testing::Exists;
using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// a😀, b✓ in UTF-8 with its mark; GBK has neither symbol.
const std::string kLossy =
    "\xEF\xBB\xBF"
    "a\xF0\x9F\x98\x80\nb\xE2\x9C\x93\n";
constexpr int kExportGbk = 1;

class RunOutcome : public Window {
  protected:
    static QAction* Option(TForm1& form, const char* name) {
        auto* action = form.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    static void SetChecked(TForm1& form, const char* name, bool checked) {
        if (Option(form, name)->isChecked() != checked) {
            Option(form, name)->trigger();
        }
    }

    static void Prepare(TForm1& form, const char* find, const char* replacement, int format) {
        Find<QLineEdit>(form, "Edit1")->setText(QString::fromUtf8(find));
        Find<QLineEdit>(form, "Edit2")->setText(QString::fromUtf8(replacement));
        Find<QComboBox>(form, "ComboBox1")->setCurrentIndex(format);
    }

    static QString Tip(TForm1& form, int row) {
        return Find<QTableWidget>(form, "m_list")->item(row, 1)->toolTip();
    }

    const FakeDialogs::Box& OnlyBox() {
        EXPECT_EQ(dialogs_.boxes.size(), 1u);
        return dialogs_.boxes.back();
    }
};

// Exported to GBK, the two symbols become "?": the row says so, its tooltip names the first
// and its line, and the end box counts what was lost, though neither option is on.
TEST_F(RunOutcome, LossyExportIsToldInTheRowAndTheEndBox) {
    TempDir dir;
    const std::string path = dir.File("lossy.txt");
    WriteFileBytes(path, kLossy);
    auto form = Open({path});
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(path), "x?\nb?\n");
    EXPECT_EQ(Statuses(*form), QStringList{"OK（丢失 2 个字符）"});
    EXPECT_EQ(Tip(*form, 0),
              QStringLiteral("替换 1 处；丢失 2 个字符，第一个在第 1 行：U+1F600 😀"));
    const FakeDialogs::Box& box = OnlyBox();
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.text, QStringLiteral("已转换替换完毕\n已转换 1 个文件，无需修改 0 个，失败 0 个\n"
                                       "替换 1 处，丢失 2 个字符（1 个文件）"));
}

// A row that lost characters was converted all the same: pressing "开始转换" again asks
// whether to convert it again, and 否 leaves it as it is.
TEST_F(RunOutcome, LossyRowCountsAsConvertedForASecondRun) {
    TempDir dir;
    const std::string path = dir.File("lossy.txt");
    WriteFileBytes(path, kLossy);
    auto form = Open({path});
    Prepare(*form, "a", "xa", kExportGbk);
    Click(*form, "Button1");
    ASSERT_EQ(ReadFileBytes(path), "xa?\nb?\n");

    dialogs_.answer = QMessageBox::No;
    Click(*form, "Button1");
    ASSERT_EQ(dialogs_.boxes.size(), 3u);
    EXPECT_EQ(dialogs_.boxes[1].text,
              QStringLiteral("已有 1 个文件转换完成。是否再次转换这些文件？"));
    EXPECT_EQ(ReadFileBytes(path), "xa?\nb?\n") << "converted a second time";
}

// Nothing lost and neither option on: the rows and the box are as they always were.
TEST_F(RunOutcome, PlainRunTellsOnlyThatItIsDone) {
    TempDir dir;
    const std::string path = dir.File("plain.txt");
    WriteFileBytes(path, "a\n");
    auto form = Open({path});
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(Statuses(*form), QStringList{"OK"});
    EXPECT_EQ(Tip(*form, 0), QStringLiteral("替换 1 处"));
    EXPECT_EQ(OnlyBox().text, QStringLiteral("已转换替换完毕"));
}

// "严格模式" refuses the lossy file as quorvex-cli --strict does: it is left as it was, its
// row says "失败", and the run ends there with the error box; the next file is not reached.
TEST_F(RunOutcome, StrictModeRefusesALossyFile) {
    TempDir dir;
    const std::vector<std::string> paths{dir.File("lossy.txt"), dir.File("plain.txt")};
    WriteFileBytes(paths[0], kLossy);
    WriteFileBytes(paths[1], "a\n");
    auto form = Open(paths);
    SetChecked(*form, "StrictOption", true);
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(paths[0]), kLossy);
    EXPECT_FALSE(Exists(paths[0] + ".bak"));
    EXPECT_EQ(ReadFileBytes(paths[1]), "a\n");
    EXPECT_EQ(Statuses(*form), (QStringList{"失败", "待命"}));
    const FakeDialogs::Box& box = OnlyBox();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Cannot convert file \"%1\". 2 characters")
                                        .arg(QString::fromStdString(paths[0]))))
        << box.text.toStdString();
    EXPECT_EQ(Tip(*form, 0), box.text);
}

// Under "严格模式" a run that loses nothing ends with what it did: the option was on, so the
// box says that nothing was lost.
TEST_F(RunOutcome, StrictModeWithoutLossesCountsTheRun) {
    TempDir dir;
    const std::string path = dir.File("plain.txt");
    WriteFileBytes(path, "aa\n");
    auto form = Open({path});
    SetChecked(*form, "StrictOption", true);
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(path), "xx\n");
    EXPECT_EQ(Statuses(*form), QStringList{"OK"});
    EXPECT_EQ(OnlyBox().text, QStringLiteral("已转换替换完毕\n已转换 1 个文件，无需修改 0 个，"
                                             "失败 0 个\n替换 2 处，未丢失字符"));
}

// How the second of three files is made to fail, and the start of its reason.
struct SecondFails {
    const char* name;
    bool strict;
    const char* reason;
};

void PrintTo(const SecondFails& c, std::ostream* out) {
    *out << c.name;
}

class KeepGoingRun : public RunOutcome, public ::testing::WithParamInterface<SecondFails> {
  protected:
    // Three files, the second missing or (under strict) lossy.
    std::vector<std::string> Files(const SecondFails& c) {
        const std::vector<std::string> paths{dir_.File("1.txt"), dir_.File("2.txt"),
                                             dir_.File("3.txt")};
        WriteFileBytes(paths[0], "a\n");
        if (c.strict) {
            WriteFileBytes(paths[1], kLossy);
        }
        WriteFileBytes(paths[2], "a\n");
        return paths;
    }

    void ExpectSecondLeft(const SecondFails& c, const std::string& path) {
        EXPECT_EQ(Exists(path), c.strict);
        if (c.strict) {
            EXPECT_EQ(ReadFileBytes(path), kLossy);
        }
        EXPECT_FALSE(Exists(path + ".bak"));
    }

    TempDir dir_;
};

// With "出错时继续" the failing file is marked "失败" with its reason and the run goes on:
// the third file is converted, and the box, with the warning icon, counts the failure.
TEST_P(KeepGoingRun, GoesOnPastTheFailingFile) {
    const SecondFails& c = GetParam();
    const std::vector<std::string> paths = Files(c);
    auto form = Open(paths);
    SetChecked(*form, "KeepGoingOption", true);
    SetChecked(*form, "StrictOption", c.strict);
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(paths[0]), "x\n");
    ExpectSecondLeft(c, paths[1]);
    EXPECT_EQ(ReadFileBytes(paths[2]), "x\n");
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "失败", "OK"}));
    EXPECT_TRUE(Tip(*form, 1).startsWith(QString::fromUtf8(c.reason) + " \"" +
                                         QString::fromStdString(paths[1])))
        << Tip(*form, 1).toStdString();
    const FakeDialogs::Box& box = OnlyBox();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.text, QStringLiteral("已转换替换完毕\n已转换 2 个文件，无需修改 0 个，失败 1 个\n"
                                       "替换 2 处，未丢失字符"));
}

// With the option off the run stops at the failing file as it always did: the error box,
// the third file untouched and its row as it was.
TEST_P(KeepGoingRun, WithoutTheOptionStopsAtTheFailingFile) {
    const SecondFails& c = GetParam();
    const std::vector<std::string> paths = Files(c);
    auto form = Open(paths);
    SetChecked(*form, "StrictOption", c.strict);
    Prepare(*form, "a", "x", kExportGbk);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(paths[0]), "x\n");
    ExpectSecondLeft(c, paths[1]);
    EXPECT_EQ(ReadFileBytes(paths[2]), "a\n");
    EXPECT_FALSE(Exists(paths[2] + ".bak"));
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "失败", "待命"}));
    const FakeDialogs::Box& box = OnlyBox();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.reason))) << box.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepGoingRun,
    ::testing::Values(SecondFails{"Missing", false, "Cannot open file"},
                      SecondFails{"RefusedAsLossy", true, "Cannot convert file"}),
    [](const ::testing::TestParamInfo<SecondFails>& info) { return std::string(info.param.name); });

// Both options are off at a first start, and what was chosen is there at the next one; the
// text boxes' menus offer them.
TEST_F(RunOutcome, RunOptionsAreThereAtTheNextStart) {
    const std::pair<bool, bool> chosen[] = {{true, false}, {false, true}, {true, true}};
    auto form = Open();
    EXPECT_FALSE(Option(*form, "StrictOption")->isChecked());
    EXPECT_FALSE(Option(*form, "KeepGoingOption")->isChecked());
    for (const auto& [strict, keep_going] : chosen) {
        SetChecked(*form, "StrictOption", strict);
        SetChecked(*form, "KeepGoingOption", keep_going);
        form.reset();
        form = Open();
        EXPECT_EQ(Option(*form, "StrictOption")->isChecked(), strict);
        EXPECT_EQ(Option(*form, "KeepGoingOption")->isChecked(), keep_going);
    }

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* edit = Find<QLineEdit>(*form, "Edit2");
    emit edit->customContextMenuRequested(edit->rect().center());
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QStringList offered;
    for (const QAction* action : menu->actions()) {
        offered << action->text();
    }
    menu->close();
    EXPECT_TRUE(offered.contains(QStringLiteral("严格模式"))) << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("出错时继续"))) << offered.join(' ').toStdString();
}

// "从备份恢复" is offered greyed where the row's file has no backup, and can be chosen where it
// has one, or where the row is a folder (walked for backups).
TEST_F(RunOutcome, RestoreIsOfferedOnlyWhereThereIsABackup) {
    TempDir dir;
    const std::vector<std::string> paths{dir.File("with.txt"), dir.File("without.txt"),
                                         dir.File("folder")};
    WriteFileBytes(paths[0], "new");
    WriteFileBytes(paths[0] + ".bak", "old");
    WriteFileBytes(paths[1], "new");
    std::filesystem::create_directory(paths[2]);
    auto form = Open(paths);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* list = Find<QTableWidget>(*form, "m_list");
    const bool expected[] = {true, false, true};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        std::optional<bool> enabled;
        QTimer::singleShot(0, form.get(), [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) {
                    if (action->text() == QStringLiteral("从备份恢复")) {
                        enabled = action->isEnabled();
                    }
                }
                menu->close();
            }
        });
        emit list->customContextMenuRequested(
            list->visualRect(list->model()->index(row, 0)).center());
        ASSERT_TRUE(enabled.has_value());
        EXPECT_EQ(*enabled, expected[row]);
    }
}

}  // namespace
