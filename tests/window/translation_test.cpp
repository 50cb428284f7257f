#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "import_dialog.h"
#include "window_fixture.h"

namespace {

// The test program installs Qt's Chinese texts at its start, as the window program does.
class Translation : public Window {};

TEST_F(Translation, DialogsSpeakChinese) {
    auto form = Open({"/a"});

    dialogs_.answer = QMessageBox::No;
    Click(*form, "m_delall");
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].button_texts, (QStringList{"是(&Y)", "否(&N)"}));

    // The information box keeps its "OK".
    Click(*form, "m_del");
    ASSERT_EQ(dialogs_.boxes.size(), 2u);
    EXPECT_EQ(dialogs_.boxes[1].button_texts, QStringList{"OK"});

    // The import dialog is the program's own, in the same language.
    QStringList texts;
    dialogs_.on_file_dialog = [&](ImportDialog& dialog) {
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            texts << dialog.findChild<QLabel*>(QString::fromLatin1(label))->text();
        }
        for (const char* button : {"openButton", "cancelButton"}) {
            texts << dialog.findChild<QPushButton*>(QString::fromLatin1(button))->text();
        }
    };
    Click(*form, "Button6");
    EXPECT_EQ(texts, (QStringList{"查找范围：", "文件名：", "文件类型：", "打开", "取消"}));
}

}  // namespace
