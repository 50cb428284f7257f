#include "box_checks.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "breakable_text.h"

void ExpectWholeTextShown(QMessageBox& box, const QString& real_text) {
    SCOPED_TRACE(real_text.toStdString());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    // The label draws its text as the font's metrics lay it out in its contents: what runs
    // beyond them is cut off.
    const QRect area = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label->fontMetrics().boundingRect(area, flags, label->text());
    EXPECT_TRUE(area.contains(needed))
        << "the text needs " << needed.width() << "x" << needed.height() << ", the label has "
        << area.width() << "x" << area.height();
    EXPECT_TRUE(box.rect().contains(label->geometry()));
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box.frameGeometry()))
        << "box " << box.frameGeometry().width() << "x" << box.frameGeometry().height() << " at "
        << box.frameGeometry().x() << "," << box.frameGeometry().y() << " on " << screen.width()
        << "x" << screen.height();
    // About two thirds of the screen at most, unless the caption needs more (see
    // message_box_fit.h).
    const QMargins margins = box.layout()->contentsMargins();
    const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 5 / 4 + 150 +
                        margins.left() + margins.right();
    EXPECT_LE(box.width(), std::max(screen.width() * 2 / 3, caption));
    // Shown as it is, markup and all, only with places to break added.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(QString(label->text()).remove(kBreakOpportunity), real_text);

    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&box, QKeySequence::Copy);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, real_text);
}
