#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMimeData>
#include <QTableWidget>
#include <QUrl>
#include <QWebEngineView>
#include <filesystem>

#include "test_files.h"
#include "window_fixture.h"

namespace {

using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

QUrl FileAddress(const std::string& path) {
    // Percent-encoded bytes, as a drag source sends a name that is not UTF-8.
    return QUrl::fromEncoded(
        "file://" + QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/"));
}

class Drop : public Window {
  protected:
    // Drags the addresses over `target` and drops them; tells whether the drop was taken.
    static bool DropOn(QWidget& target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint centre = target.rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }

    static std::vector<std::string> Paths(TForm1& form) { return form.Files().Paths(); }

    QWidget& ListArea(TForm1& form) { return *Find<QTableWidget>(form, "m_list")->viewport(); }
};

TEST_F(Drop, FilesAreAddedAfterTheRowsAsImportAddsThem) {
    TempDir dir;
    const std::string a = dir.File("a.txt");
    const std::string gbk_name = dir.File("\xD6\xD0.txt");
    WriteFileBytes(a, "x");
    WriteFileBytes(gbk_name, "x");
    auto form = Open({a});
    form->Files().SetStatus(0, QStringLiteral("OK"));

    ASSERT_TRUE(DropOn(ListArea(*form), {FileAddress(gbk_name), FileAddress(a)}));
    EXPECT_EQ(Paths(*form), (std::vector<std::string>{a, gbk_name, a}))
        << "the name's bytes are kept; a listed path may come again";
    EXPECT_EQ(Statuses(*form), (QStringList{"OK", "待命", "待命"}));
}

// A dropped folder is walked as quorvex-cli walks one; its files are left as they are when
// nothing in them would change ("无需修改"), while a file dropped by itself is written as
// one added by "导入".
TEST_F(Drop, AFolderIsWalkedAndItsUnchangedFilesAreLeftAsTheyAre) {
    TempDir dir;
    const std::string folder = dir.File("in");
    std::filesystem::create_directories(folder + "/sub");
    for (const char* name : {"b.txt", "a.txt", "sub/deeper.txt", ".hidden", "a.txt.bak"}) {
        WriteFileBytes(folder + "/" + name, "x");
    }
    WriteFileBytes(folder + "/B.txt", "nothing to find");
    WriteFileBytes(folder + "/image.bin", std::string("x\0", 2));
    ASSERT_EQ(::symlink("/nonexistent-target", (folder + "/dangling").c_str()), 0);
    const std::string single = dir.File("single.txt");
    WriteFileBytes(single, "nothing to find");
    auto form = Open();

    ASSERT_TRUE(DropOn(ListArea(*form), {FileAddress(folder), FileAddress(single)}));
    EXPECT_EQ(Paths(*form),
              (std::vector<std::string>{folder + "/B.txt", folder + "/a.txt", folder + "/b.txt",
                                        folder + "/sub/deeper.txt", single}));
    Find<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("x"));
    Find<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("y"));
    form->Button1Click();
    EXPECT_EQ(Statuses(*form), (QStringList{"无需修改", "OK", "OK", "OK", "OK"}));
    EXPECT_FALSE(quorvex::testing::Exists(folder + "/B.txt.bak"));
    EXPECT_TRUE(quorvex::testing::Exists(single + ".bak"));
    EXPECT_EQ(quorvex::testing::ReadFileBytes(folder + "/sub/deeper.txt"), "y");
}

TEST_F(Drop, AddressesThatAreNoLocalFilesAreRefused) {
    auto form = Open({"/kept"});
    EXPECT_FALSE(DropOn(ListArea(*form), {QUrl("https://quorvex.example/a.txt")}));
    EXPECT_FALSE(DropOn(ListArea(*form), {}));
    EXPECT_EQ(Paths(*form), std::vector<std::string>{"/kept"});
}

TEST_F(Drop, TheBannerStripTakesNoDrops) {
    TempDir dir;
    const std::string file = dir.File("a.txt");
    WriteFileBytes(file, "x");
    auto form = Open();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChild<QWebEngineView*>("WebBrowser1"); }));
    auto* strip = form->findChild<QWebEngineView*>("WebBrowser1");
    form->WebBrowser1DocumentComplete();
    // The view renders its page in a child made once it has a page; that child is where
    // the mouse, and so a drop, arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->focusProxy() != nullptr; }));
    for (QWidget* target : {static_cast<QWidget*>(strip), strip->focusProxy()}) {
        EXPECT_FALSE(DropOn(*target, {FileAddress(file)})) << target->metaObject()->className();
    }
    EXPECT_EQ(form->Files().Count(), 0);
}

}  // namespace
