/*
 * Checks that the window can be worked from the keyboard: the Tab order in both directions, Enter
 * and Space on the buttons, and Delete in the list and in an edit box. Keys go to real widgets, so
 * the window must be shown and active before a test sends them. Effects are read from the focus,
 * the file list and the dialogs recorded by the fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>

#include "window_fixture.h"

namespace {

class Keyboard : public Window {
  protected:
    // The window shown and active, with the banner strip made (out of view, as its page
    // has not loaded) and three rows in the list.
    std::unique_ptr<TForm1> OpenActive() {
        auto form = Open({"/a", "/b", "/c"});
        form->show();
        // Focus follows the active window; without this focusWidget() could be null and the key
        // presses would have no target.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The strip is made only after the window is shown. Waiting for it keeps the Tab order
        // from changing in the middle of a walk.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->findChild<QWidget*>("WebBrowser1"); }));
        return form;
    }

    // The named control that has the focus: the focus may sit in a child of it.
    static QString Focused(TForm1& form) {
        // Climbs from the focused widget to the form's direct child, so focus in the web view's
        // inner widget is reported as "WebBrowser1". The name is empty when the focus is on the
        // form itself or outside it.
        for (QWidget* widget = QApplication::focusWidget(); widget && widget != &form;
             widget = widget->parentWidget()) {
            if (!widget->objectName().isEmpty() && widget->parentWidget() == &form) {
                return widget->objectName();
            }
        }
        return QString();
    }

    // The result starts with the control focused at the beginning, so 8 presses give 9 names. Each
    // key goes to whichever widget has the focus by then.
    static QStringList Walk(TForm1& form, Qt::Key key, int presses) {
        QStringList visited{Focused(form)};
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            visited << Focused(form);
        }
        return visited;
    }
};

TEST_F(Keyboard, TabWalksTheControlsAndLeavesTheList) {
    auto form = OpenActive();
    ASSERT_EQ(Focused(*form), "Button1");
    // The strip is out of view: it is no tab stop yet.
    EXPECT_EQ(Walk(*form, Qt::Key_Tab, 8).join(' ').toStdString(),
              "Button1 m_delall m_del Button6 m_list ComboBox1 Edit1 Edit2 Button1");
    // The same eight stops in reverse. One press leaves the list in either direction, although it
    // holds three rows, so Tab does not step through its cells.
    EXPECT_EQ(Walk(*form, Qt::Key_Backtab, 8).join(' ').toStdString(),
              "Button1 Edit2 Edit1 ComboBox1 m_list Button6 m_del m_delall Button1");

    // In view, the strip takes its place after the list.
    form->WebBrowser1DocumentComplete();
    // Starts at the list, so a single Tab shows whether the strip comes next.
    Find<QWidget>(*form, "m_list")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Focused(*form), "WebBrowser1");
}

struct ButtonKey {
    const char* button;
    Qt::Key key;
    const char* shows;  // the box it brings up, or "file dialog"
};

// Prints the button and key in failure messages instead of the struct's bytes.
void PrintTo(const ButtonKey& c, std::ostream* out) {
    *out << c.button << " " << QTest::toString(c.key);
}

// Adds the parameter to the existing window fixture, so that its helpers can be used in a TEST_P.
class KeyPressesButton : public Keyboard, public ::testing::WithParamInterface<ButtonKey> {};

TEST_P(KeyPressesButton, AsAClickWould) {
    const ButtonKey& c = GetParam();
    // Opened without files, so Button1 and m_del have nothing to work on and answer with a
    // message.
    auto form = Open();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* button = Find<QPushButton>(*form, c.button);
    button->setFocus();
    QTest::keyClick(button, c.key);
    // The import button brings up no message box, so it is checked by the counter and the test
    // ends here.
    if (QString::fromUtf8(c.shows) == "file dialog") {
        EXPECT_EQ(dialogs_.file_dialogs_shown, 1);
        return;
    }
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QString::fromUtf8(c.shows));
}

INSTANTIATE_TEST_SUITE_P(EnterAndSpace, KeyPressesButton,
                         ::testing::Values(ButtonKey{"Button1", Qt::Key_Return, "请导入文件"},
                                           ButtonKey{"m_delall", Qt::Key_Enter,
                                                     "确定要清空列表？？"},
                                           ButtonKey{"m_del", Qt::Key_Space, "请选择要删除的文件"},
                                           ButtonKey{"Button6", Qt::Key_Return, "file dialog"}),
                         [](const ::testing::TestParamInfo<ButtonKey>& info) {
                             // The index keeps the names unique even if a button is listed twice,
                             // as in "Button1_0".
                             return std::string(info.param.button) + "_" +
                                    std::to_string(info.index);
                         });

TEST_F(Keyboard, DeleteOnTheListRemovesTheSelectedRowAsTheButtonDoes) {
    auto form = OpenActive();
    auto* list = Find<QTableWidget>(*form, "m_list");
    list->setFocus();
    // Removing row 1 of /a, /b, /c leaves /a, /c, so index 1 now means /c and stays selected.
    form->Files().Select(1);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(form->Files().Count(), 2);
    EXPECT_EQ(form->Files().Path(1), "/c");
    EXPECT_EQ(form->Files().Selected(), 1) << "the row that moved up is selected";

    // -1 clears the selection. Delete must then remove nothing and bring up the same message as
    // the button.
    form->Files().Select(-1);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(form->Files().Count(), 2);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, QStringLiteral("请选择要删除的文件"));

    // Delete in an edit box still deletes characters there.
    auto* edit = Find<QLineEdit>(*form, "Edit1");
    edit->setText(QStringLiteral("ab"));
    edit->setFocus();
    // With the cursor in front, Delete takes the "a" and leaves "b". The unchanged row count shows
    // that the key did not reach the list.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_EQ(form->Files().Count(), 2);
}

}  // namespace
