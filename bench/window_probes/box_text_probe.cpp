/*
 * An application-wide event filter notices each message box being shown, then compares the room
 * its text needs with the room its label has and writes the result to standard error.
 */
#include "box_text_probe.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void Report(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) {
        return;
    }
    const QRect area = label->contentsRect();
    // Without the wrap flag, text the label breaks over several lines would be measured unwrapped
    // and seem too wide.
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label->fontMetrics().boundingRect(area, flags, label->text());
    // The second test catches a label that has room for its text but itself reaches past the box's
    // edge.
    const bool whole = area.contains(needed) && box.rect().contains(label->geometry());
    if (whole) {
        std::fprintf(stderr, "quorvex: box %dx%d shows all of its text\n", box.width(),
                     box.height());
    } else {
        std::fprintf(stderr,
                     "quorvex: box %dx%d cuts its text: it needs %dx%d, the label has %dx%d\n",
                     box.width(), box.height(), needed.width(), needed.height(), area.width(),
                     area.height());
    }
}

}  // namespace

BoxTextProbe::BoxTextProbe(QObject* parent) : QObject(parent) {
    if (std::getenv("QUORVEX_REPORT_BOXES") != nullptr) {
        qApp->installEventFilter(this);
    }
}

bool BoxTextProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // Once the box has laid itself out for being shown.
            QTimer::singleShot(0, box, [box = QPointer<QMessageBox>(box)] {
                // The box may have been closed or destroyed before the timer fires.
                if (box && box->isVisible()) {
                    Report(*box);
                }
            });
        }
    }
    // Returning true would keep the event from its receiver.
    return false;
}
