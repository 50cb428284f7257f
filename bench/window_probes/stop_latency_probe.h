#pragma once

#include <QElapsedTimer>
#include <QObject>

class TForm1;

// Measures how soon a run ends once it is asked to stop (是 to "停止转换？", or a stop
// signal): with QUORVEX_REPORT_STOP_LATENCY set, the time from the request to the run's end
// is written to standard error after each stopped run.
class StopLatencyProbe : public QObject {
  public:
    // Does nothing unless the variable is set.
    explicit StopLatencyProbe(TForm1* window);

  private:
    QElapsedTimer since_request_;
};
