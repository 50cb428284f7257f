/*
 * Filters the window's events until its first paint, prints the elapsed time and ends the program
 * through the event loop.
 */
#include "first_paint_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

FirstPaintProbe::FirstPaintProbe(QObject* window, const QElapsedTimer& since_start)
    : QObject(window),
      since_start_(since_start),
      exit_after_(!qEnvironmentVariableIsEmpty("QUORVEX_EXIT_AFTER_FIRST_PAINT")) {
    if (exit_after_) {
        window->installEventFilter(this);
    }
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // Removed at once, so a second paint before the quit prints nothing.
        watched->removeEventFilter(this);
        std::fprintf(stderr, "first paint after %lld ms\n",
                     static_cast<long long>(since_start_.elapsed()));
        // Queued, so the window still handles this paint first.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
}
