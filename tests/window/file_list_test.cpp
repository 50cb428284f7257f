#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "drawn_text.h"
#include "window_fixture.h"

namespace {

const std::string kFileName = "the-file-name.txt";

std::string LongPath() {
    std::string path;
    for (int i = 0; i < 12; ++i) {
        path += "/a-rather-long-folder-name";
    }
    return path + "/" + kFileName;
}

// The window's list as it is drawn once the window is shown.
class ShownList : public Window {
  protected:
    std::unique_ptr<TForm1> ShowWith(const std::vector<std::string>& paths) {
        auto form = Open(paths);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    static QTableWidget& List(TForm1& form) { return *Find<QTableWidget>(form, "m_list"); }

    static QString DrawnCell(TForm1& form, int row, int column) {
        QTableWidget& list = List(form);
        const QRect cell = list.visualRect(list.model()->index(row, column));
        return DrawnTextIn(DrawnTexts(*list.viewport()), cell);
    }
};

TEST_F(ShownList, ALongPathLosesItsMiddleAndKeepsItsFileName) {
    const std::string path = LongPath();
    auto form = ShowWith({path});
    const QString drawn = DrawnCell(*form, 0, 0);
    EXPECT_TRUE(drawn.endsWith(QString::fromStdString(kFileName))) << drawn.toStdString();
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("/a-rather"))) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(u'…')) << drawn.toStdString();
    EXPECT_EQ(List(*form).item(0, 0)->toolTip(), QString::fromStdString(path));
}

// Each status is drawn whole: its column takes the room it needs from the path column, the
// window keeps its size, and the list does not scroll sideways.
TEST_F(ShownList, EveryStatusIsDrawnWholeBesideTheFileName) {
    const QString statuses[] = {QStringLiteral("无需修改"), QStringLiteral("失败"),
                                QStringLiteral("OK（丢失 1234 个字符）"), QStringLiteral("待命")};
    for (const QString& status : statuses) {
        SCOPED_TRACE(status.toStdString());
        auto form = ShowWith({LongPath(), "/short.txt"});
        const QSize window_size = form->size();
        form->Files().SetStatus(1, status);
        QTableWidget& list = List(*form);
        EXPECT_EQ(DrawnCell(*form, 1, 1), status);
        EXPECT_TRUE(DrawnCell(*form, 0, 0).endsWith(QString::fromStdString(kFileName)));
        EXPECT_EQ(form->size(), window_size);
        EXPECT_LE(list.horizontalHeader()->length(), list.viewport()->width());
        EXPECT_GE(list.columnWidth(1), 50);
    }
}

// A row may come with its status.
TEST_F(ShownList, AStatusARowIsAddedWithIsDrawnWhole) {
    auto form = ShowWith({LongPath()});
    const QString status = QStringLiteral("OK（丢失 1234 个字符）");
    form->Files().Add("/short.txt", status);
    EXPECT_EQ(DrawnCell(*form, 1, 1), status);
    EXPECT_TRUE(DrawnCell(*form, 0, 0).endsWith(QString::fromStdString(kFileName)));
}

// Once the row with the long status is gone, the path has its room back.
TEST_F(ShownList, TheStatusColumnNarrowsWhenItsLongestStatusGoes) {
    auto form = ShowWith({LongPath(), "/short.txt"});
    QTableWidget& list = List(*form);
    const int path_width = list.columnWidth(0);
    form->Files().SetStatus(1, QStringLiteral("OK（丢失 1234 个字符）"));
    EXPECT_LT(list.columnWidth(0), path_width);
    form->Files().Remove(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.columnWidth(0) == path_width; }));
    EXPECT_EQ(list.columnWidth(1), 50);
}

}  // namespace
