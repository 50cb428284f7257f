#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TForm1;

// Measures how long a conversion run keeps the window's event loop waiting: with
// QUORVEX_REPORT_EVENT_GAPS set, a timer ticks every few milliseconds, and after each run
// the longest time between two ticks that ended during it is written to standard error.
// Paint events come through the same loop as the ticks, so this is the longest the window
// went without a chance to repaint.
class EventGapProbe : public QObject {
  public:
    // Does nothing unless the variable is set.
    explicit EventGapProbe(TForm1* window);

  private:
    void Tick();
    void Report() const;

    QTimer timer_;
    QElapsedTimer since_last_;
    qint64 longest_ms_ = 0;
    bool running_ = false;
};
