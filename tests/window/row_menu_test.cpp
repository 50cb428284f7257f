// The list's context menu: a row's file put back from its backup, and its folder shown.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::Exists;
using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// Takes the addresses the window asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

  public slots:
    void Open(const QUrl& url) { urls << url; }
};

class RowMenu : public Window {};

// After a run, "从备份恢复" on a row puts its file back as it was and says "已恢复"; on a row
// whose file has no backup it says "失败" and, when pointed at, why.
TEST_F(RowMenu, RestoresTheSelectedRowsFileFromItsBackup) {
    TempDir dir;
    const std::vector<std::string> paths{dir.File("a.txt"), dir.File("b.txt")};
    WriteFileBytes(paths[0], "abc");
    WriteFileBytes(paths[1], "xyz");
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("b"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("B"));
    Click(*form, "Button1");
    ASSERT_EQ(ReadFileBytes(paths[0]), "aBc");
    ASSERT_TRUE(Exists(paths[1] + ".bak"));
    std::filesystem::remove(paths[1] + ".bak");

    form->Files().Select(0);
    form->RestoreSelectedRow();
    EXPECT_EQ(ReadFileBytes(paths[0]), "abc");
    EXPECT_FALSE(Exists(paths[0] + ".bak"));
    form->Files().Select(1);
    form->RestoreSelectedRow();
    EXPECT_EQ(Statuses(*form), (QStringList{"已恢复", "失败"}));
    EXPECT_EQ(Find<QTableWidget>(*form, "m_list")->item(1, 1)->toolTip(),
              QString::fromStdString("Cannot restore file \"" + paths[1] +
                                     "\". There is no backup \"" + paths[1] + ".bak\"."));
    EXPECT_EQ(ReadFileBytes(paths[1]), "xyz");
}

// Someone holds the file's lock: the restore waits for it on a thread of its own, the window
// goes on with its events (timers fire), and Esc ends the wait with the file and its backup
// as they were.
TEST_F(RowMenu, RestoreWaitingForALockLeavesTheWindowAliveAndEscEndsIt) {
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, "new");
    WriteFileBytes(path + ".bak", "old");
    auto form = Open({path});
    const QStringList statuses = Statuses(*form);
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        if (++ticks == 20) {
            QTest::keyClick(form.get(), Qt::Key_Escape);
        }
    });
    ticking.start(1);
    form->Files().Select(0);
    form->RestoreSelectedRow();
    ticking.stop();
    ::close(held);
    EXPECT_GE(ticks, 20);
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(ReadFileBytes(path + ".bak"), "old");
    EXPECT_EQ(Statuses(*form), statuses);
}

// "预览更改" shows the diff for the texts and format now in the window and writes nothing;
// a file that would not change, or cannot be read, says so.
TEST_F(RowMenu, PreviewShowsWhatAConversionWouldChangeAndWritesNothing) {
    TempDir dir;
    const std::vector<std::string> paths{dir.File("a.txt"), dir.File("same.txt"),
                                         dir.File("absent.txt")};
    WriteFileBytes(paths[0], "abc\nxyz\n");
    WriteFileBytes(paths[1], "xyz\n");
    auto form = Open(paths);
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("b"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("中"));
    const QStringList statuses = Statuses(*form);
    for (int row = 0; row < 3; ++row) {
        form->Files().Select(row);
        form->PreviewSelectedRow();
    }
    ASSERT_EQ(dialogs_.previews.size(), 3u);
    EXPECT_EQ(dialogs_.previews[0],
              QString::fromStdString("--- " + paths[0] + "\tGBK\n+++ " + paths[0] +
                                     "\tGBK\n@@ -1,2 +1,2 @@\n-abc\n+a中c\n xyz\n"));
    EXPECT_EQ(dialogs_.previews[1], QStringLiteral("转换不会改变此文件。"));
    EXPECT_TRUE(dialogs_.previews[2].startsWith(
        QString::fromStdString("Cannot open file \"" + paths[2] + "\".")))
        << dialogs_.previews[2].toStdString();
    EXPECT_EQ(ReadFileBytes(paths[0]), "abc\nxyz\n");
    EXPECT_FALSE(Exists(paths[0] + ".bak"));
    EXPECT_EQ(Statuses(*form), statuses);
}

// A right click on a row selects it and offers the three actions.
TEST_F(RowMenu, RightClickOnARowOffersItsActions) {
    auto form = Open({"/d/a.txt", "/d/b.txt"});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* list = Find<QTableWidget>(*form, "m_list");
    QStringList offered;
    QTimer::singleShot(0, form.get(), [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions()) {
                offered << action->text();
            }
            menu->close();
        }
    });
    const QPoint second_row = list->visualRect(list->model()->index(1, 0)).center();
    emit list->customContextMenuRequested(second_row);
    EXPECT_EQ(offered, (QStringList{"预览更改", "从备份恢复", "打开所在文件夹"}));
    EXPECT_EQ(form->Files().Selected(), 1);
}

TEST_F(RowMenu, OpensTheFolderOfTheSelectedRowsFile) {
    TempDir dir;
    auto form = Open({dir.File("a.txt")});
    OpenedUrls opened;
    form->OpenSelectedRowFolder();
    EXPECT_TRUE(opened.urls.isEmpty()) << "no row selected";
    form->Files().Select(0);
    form->OpenSelectedRowFolder();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.path()))});
    EXPECT_TRUE(dialogs_.boxes.empty()) << "an opened folder is no failure";
}

}  // namespace

#include "row_menu_test.moc"
