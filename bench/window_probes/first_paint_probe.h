#pragma once

#include <QElapsedTimer>
#include <QObject>

// Measures the time from the program's start to the main window's first paint. With
// QUORVEX_EXIT_AFTER_FIRST_PAINT set, it reports the time on standard error and ends the
// program right after that paint, so start-up can be timed from outside.
class FirstPaintProbe : public QObject {
  public:
    FirstPaintProbe(QObject* window, const QElapsedTimer& since_start);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const QElapsedTimer& since_start_;
    bool exit_after_ = false;
};
