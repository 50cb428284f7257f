// The window's ways of matching the texts to find: regular expressions, case and whole
// words, what a run and a preview do with them, and their being remembered.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "window_fixture.h"
#include "window_settings.h"

namespace {

using quorvex::testing::Exists;
using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

struct Options {
    bool regex;
    bool case_sensitive;
    bool whole_word;
};

class WindowOptions : public Window {
  protected:
    static QAction* Option(TForm1& form, const char* name) {
        auto* action = form.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    static Options Shown(TForm1& form) {
        return {Option(form, "RegexOption")->isChecked(), Option(form, "CaseOption")->isChecked(),
                Option(form, "WholeWordOption")->isChecked()};
    }

    // As a user sets them: each option that differs is toggled.
    static void Choose(TForm1& form, const Options& options) {
        const std::pair<const char*, bool> wanted[] = {{"RegexOption", options.regex},
                                                       {"CaseOption", options.case_sensitive},
                                                       {"WholeWordOption", options.whole_word}};
        for (const auto& [name, checked] : wanted) {
            if (Option(form, name)->isChecked() != checked) {
                Option(form, name)->trigger();
            }
        }
    }

    static void SetTexts(TForm1& form, const char* find, const char* replacement) {
        Find<QLineEdit>(form, "Edit1")->setText(QString::fromUtf8(find));
        Find<QLineEdit>(form, "Edit2")->setText(QString::fromUtf8(replacement));
    }

    static QString Tip(TForm1& form, int row) {
        return Find<QTableWidget>(form, "m_list")->item(row, 1)->toolTip();
    }
};

void ExpectOptions(const Options& shown, const Options& expected) {
    EXPECT_EQ(shown.regex, expected.regex);
    EXPECT_EQ(shown.case_sensitive, expected.case_sensitive);
    EXPECT_EQ(shown.whole_word, expected.whole_word);
}

struct RunCase {
    const char* name;
    Options options;
    const char* content;
    const char* find;
    const char* replacement;
    const char* converted;
    int replacements;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowOptionsRun : public WindowOptions, public ::testing::WithParamInterface<RunCase> {};

// What a run writes and how many replacements the row's tooltip tells, the file kept in its
// own encoding (GBK for the Chinese one: the pattern matches the decoded text).
TEST_P(WindowOptionsRun, ReplacesAsTheOptionsSay) {
    const RunCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("file.txt");
    WriteFileBytes(path, c.content);
    auto form = Open({path});
    Choose(*form, c.options);
    SetTexts(*form, c.find, c.replacement);
    Click(*form, "Button1");

    EXPECT_EQ(ReadFileBytes(path), c.converted);
    EXPECT_EQ(ReadFileBytes(path + ".bak"), c.content);
    EXPECT_EQ(Statuses(*form), QStringList{"OK"});
    EXPECT_EQ(Tip(*form, 0), QStringLiteral("替换 %1 处").arg(c.replacements));
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("已转换替换完毕"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOptionsRun,
    ::testing::Values(
        RunCase{"RegexWithGroups",
                {true, true, false},
                "a1 b22 c333\n",
                "([a-z])(\\d+)",
                "$2$1",
                "1a 22b 333c\n",
                3},
        RunCase{"WithoutRegexTheTextIsLiteral",
                {false, true, false},
                "a.c abc a.c\n",
                "a.c",
                "X",
                "X abc X\n",
                2},
        RunCase{"RegexDot", {true, true, false}, "a.c abc a.c\n", "a.c", "X", "X X X\n", 3},
        RunCase{"IgnoringCase",
                {false, false, false},
                "Cat cat CAT\n",
                "cat",
                "dog",
                "dog dog dog\n",
                3},
        RunCase{"CaseSensitive",
                {false, true, false},
                "Cat cat CAT\n",
                "cat",
                "dog",
                "Cat dog CAT\n",
                1},
        RunCase{"WholeWord",
                {false, true, true},
                "cat concat cats cat\n",
                "cat",
                "dog",
                "dog concat cats dog\n",
                2},
        RunCase{"AllThree",
                {true, false, true},
                "Cat1 xcat2 CAT3\n",
                "(cat)(\\d)",
                "\\U$1$2",
                "CAT1 xcat2 CAT3\n",
                2},
        // 中文ABC中文 in GBK: 文 after 中 becomes 国.
        RunCase{"RegexOnGbk",
                {true, true, false},
                "\xD6\xD0\xCE\xC4"
                "ABC\xD6\xD0\xCE\xC4",
                "(\xE4\xB8\xAD)\xE6\x96\x87",
                "$1\xE5\x9B\xBD",
                "\xD6\xD0\xB9\xFA"
                "ABC\xD6\xD0\xB9\xFA",
                2}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* find;
    const char* replacement;
    const char* error;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowBadPattern : public WindowOptions, public ::testing::WithParamInterface<BadCase> {};

// The error box tells what is wrong before any file is touched: not the first file, not a
// later one, not a row's status; "预览更改" shows the same error and no preview.
TEST_P(WindowBadPattern, ShowsTheErrorAndTouchesNothing) {
    const BadCase& c = GetParam();
    TempDir dir;
    const std::vector<std::string> paths{dir.File("1.txt"), dir.File("2.txt")};
    WriteFileBytes(paths[0], "abc");
    WriteFileBytes(paths[1], "abc");
    auto form = Open(paths);
    Choose(*form, {true, true, false});
    SetTexts(*form, c.find, c.replacement);
    Click(*form, "Button1");

    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const FakeDialogs::Box& box = dialogs_.boxes[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("Quorvex"));
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.error))) << box.text.toStdString();
    for (const std::string& path : paths) {
        EXPECT_EQ(ReadFileBytes(path), "abc");
        EXPECT_FALSE(Exists(path + ".bak"));
    }
    EXPECT_EQ(Statuses(*form), (QStringList{"待命", "待命"}));
    EXPECT_EQ(Tip(*form, 0), QString()) << "a row's status tells no failure";

    form->Files().Select(0);
    form->PreviewSelectedRow();
    EXPECT_TRUE(dialogs_.previews.isEmpty());
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].text, box.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBadPattern,
    ::testing::Values(
        BadCase{"Unbalanced", "a(b", "x", "The pattern \"a(b\" does not compile at offset 3"},
        BadCase{"MissingGroup", "(a)b", "$2",
                "The replacement \"$2\" names group 2, which the pattern does not have"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// "预览更改" converts with the options as a run would, and writes nothing.
TEST_F(WindowOptions, PreviewUsesTheOptions) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, "Key=1\nkey=22\n");
    auto form = Open({path});
    Choose(*form, {true, false, false});
    SetTexts(*form, "key=(\\d+)", "v$1");
    form->Files().Select(0);
    form->PreviewSelectedRow();

    ASSERT_EQ(dialogs_.previews.size(), 1u);
    EXPECT_EQ(dialogs_.previews[0],
              QString::fromStdString("--- " + path + "\tGBK\n+++ " + path +
                                     "\tGBK\n@@ -1,2 +1,2 @@\n-Key=1\n-key=22\n+v1\n+v22\n"));
    EXPECT_EQ(ReadFileBytes(path), "Key=1\nkey=22\n");
    EXPECT_FALSE(Exists(path + ".bak"));
}

// A restore compiles no pattern: a pattern that could not be used does not keep the backup
// from coming back.
TEST_F(WindowOptions, RestoreIgnoresThePattern) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, "new");
    WriteFileBytes(path + ".bak", "old");
    auto form = Open({path});
    Choose(*form, {true, true, false});
    SetTexts(*form, "a(b", "x");
    form->Files().Select(0);
    form->RestoreSelectedRow();

    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Statuses(*form), QStringList{"已恢复"});
    EXPECT_TRUE(dialogs_.boxes.empty());
}

// The defaults at a first start; what was chosen at the next one, from the file in the
// configuration folder the test points at; and the find box's placeholder naming what is
// not the default.
TEST_F(WindowOptions, ChosenOptionsAreThereAtTheNextStart) {
    const Options chosen[] = {{true, false, true}, {false, true, false}, {true, true, false}};
    const std::filesystem::path file = config_.Folder() / "Quorvex" / "Quorvex.conf";
    auto form = Open();
    ExpectOptions(Shown(*form), {false, true, false});
    EXPECT_EQ(Find<QLineEdit>(*form, "Edit1")->placeholderText(), QString());
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing chosen, nothing written";
    for (const Options& options : chosen) {
        Choose(*form, options);
        form.reset();
        form = Open();
        ExpectOptions(Shown(*form), options);
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Find<QLineEdit>(*form, "Edit1")->placeholderText(), QStringLiteral("正则"));
    Choose(*form, {true, false, true});
    EXPECT_EQ(Find<QLineEdit>(*form, "Edit1")->placeholderText(),
              QStringLiteral("正则·不区分大小写·全字"));
}

// "恢复默认" puts every option back and forgets all that was kept, the import folder too:
// the next start is a first start.
TEST_F(WindowOptions, ResetForgetsEverythingKept) {
    WindowSettings().SetImportFolder("/some/folder");
    auto form = Open();
    Choose(*form, {true, false, true});
    for (const char* run_option : {"StrictOption", "KeepGoingOption"}) {
        Option(*form, run_option)->trigger();
    }
    ASSERT_EQ(WindowSettings().Run().keep_going, true);
    Option(*form, "ResetOption")->trigger();
    ExpectOptions(Shown(*form), {false, true, false});
    EXPECT_FALSE(Option(*form, "StrictOption")->isChecked());
    EXPECT_FALSE(Option(*form, "KeepGoingOption")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(*form, "Edit1")->placeholderText(), QString());
    EXPECT_TRUE(QSettings(WindowSettings::FilePath(), QSettings::IniFormat).allKeys().isEmpty());
    form.reset();
    form = Open();
    ExpectOptions(Shown(*form), {false, true, false});
    EXPECT_FALSE(Option(*form, "KeepGoingOption")->isChecked());
    EXPECT_EQ(WindowSettings().ImportFolder(), "");
}

class WindowOptionKeys : public WindowOptions {
  protected:
    std::unique_ptr<TForm1> OpenActive() {
        auto form = Open({"/a"});
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
};

// Alt+R, Alt+C and Alt+W toggle the options wherever the focus is, and type nothing into a
// text box; the tab order is left as it was (the keyboard tests hold it).
TEST_F(WindowOptionKeys, AltLettersToggleTheOptionsFromAnyControl) {
    auto form = OpenActive();
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_R, "RegexOption"}, {Qt::Key_C, "CaseOption"}, {Qt::Key_W, "WholeWordOption"}};
    auto* edit = Find<QLineEdit>(*form, "Edit1");
    edit->setText(QStringLiteral("x"));
    for (const char* focus : {"Edit1", "Button1", "m_list", "Edit2"}) {
        Find<QWidget>(*form, focus)->setFocus();
        for (const auto& [key, name] : keys) {
            const bool before = Option(*form, name)->isChecked();
            QTest::keyClick(form->windowHandle(), key, Qt::AltModifier);
            EXPECT_NE(Option(*form, name)->isChecked(), before) << focus << " " << name;
        }
    }
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    // Each was toggled four times.
    ExpectOptions(Shown(*form), {false, true, false});
}

// Shift+F10 in a text box opens its menu with the options at the end, checked as they are;
// the arrow keys and Enter toggle one. (The menu key does the same where the platform sends
// it as a context menu request: X does, the offscreen platform does not; the test under
// openbox presses it.)
TEST_F(WindowOptionKeys, ShiftF10ReachesTheOptions) {
    auto form = OpenActive();
    bool regex = false;
    for (const char* box : {"Edit1", "Edit2"}) {
        SCOPED_TRACE(box);
        Find<QLineEdit>(*form, box)->setFocus();
        QTest::keyClick(form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 3);
        QStringList shown;
        for (QAction* action : actions.mid(actions.size() - 3)) {
            shown << action->text() + (action->isChecked() ? QStringLiteral("[x]") : "");
        }
        EXPECT_EQ(shown.join(' '), QStringLiteral("正则表达式%1 区分大小写[x] 全字匹配")
                                       .arg(regex ? QStringLiteral("[x]") : ""));
        // From no entry, Up reaches the last entry, and the two before it.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(menu, Qt::Key_Up);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        regex = !regex;
        EXPECT_EQ(Option(*form, "RegexOption")->isChecked(), regex);
    }
}

}  // namespace
