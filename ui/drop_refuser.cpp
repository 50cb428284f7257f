#include "drop_refuser.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QWidget>

DropRefuser::DropRefuser(QWidget& target) : QObject(&target) {
    target.setAcceptDrops(false);
    Guard(target);
}

// A child is announced while it is still being made, so nothing but the filter is set on it:
// whatever it enables for itself, its drag events pass here first.
void DropRefuser::Guard(QObject& object) {
    object.installEventFilter(this);
    for (QObject* child : object.children()) {
        if (child != this) {
            Guard(*child);
        }
    }
}

bool DropRefuser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            Guard(*static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
