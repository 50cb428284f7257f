#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

// The texts a widget draws, read from its painting rather than from its items: what the
// user sees, elided text included.
struct DrawnText {
    QPointF at;  // where its baseline starts, in the widget's coordinates
    qreal width = 0;
    QString text;
};

std::vector<DrawnText> DrawnTexts(QWidget& widget);

// The texts drawn from within `area`, left to right, as one string (a text in several
// scripts comes in pieces, one per font).
QString DrawnTextIn(const std::vector<DrawnText>& drawn, const QRect& area);
