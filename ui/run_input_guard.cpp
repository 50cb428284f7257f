/*
 * Watches events at the application object, so each is judged before its receiver gets it: user
 * input aimed at the guarded window is swallowed, anything else passes on. The filter holds from
 * construction to destruction, and the callback runs in the middle of event delivery.
 */
#include "run_input_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

}  // namespace

RunInputGuard::RunInputGuard(QWidget& window, std::function<void()> on_escape)
    : window_(window), on_escape_(std::move(on_escape)) {
    qApp->installEventFilter(this);
}

RunInputGuard::~RunInputGuard() {
    qApp->removeEventFilter(this);
}

// Input reaches a window's QWindow first and its widgets after that, so both count. A dialog with
// this window as parent is its own window(), so its input passes.
bool RunInputGuard::InWindow(QObject* watched) const {
    if (watched->isWidgetType()) {
        return static_cast<QWidget*>(watched)->window() == &window_;
    }
    return watched == window_.windowHandle();
}

bool RunInputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type()) || !InWindow(watched)) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken by the focused control, so no shortcut of the window fires.
        event->accept();
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // A held key sends repeated presses, so the callback may be called more than once.
        on_escape_();
    }
    return true;
}
