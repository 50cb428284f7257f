#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>

#include "window_fixture.h"

namespace {

// The test program installs Qt's Chinese texts at its start, as the window program does.
class Translation : public Window {};

TEST_F(Translation, QtsOwnDialogsSpeakChinese) {
    auto form = Open({"/a"});

    dialogs_.answer = QMessageBox::No;
    Click(*form, "m_delall");
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].button_texts, (QStringList{"是(&Y)", "否(&N)"}));

    // The information box keeps its "OK".
    Click(*form, "m_del");
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].button_texts, QStringList{"OK"});

    QString look_in;
    dialogs_.on_file_dialog = [&](QFileDialog& dialog) {
        look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
    };
    Click(*form, "Button6");
    EXPECT_EQ(look_in, QStringLiteral("查找范围："));
}

}  // namespace
