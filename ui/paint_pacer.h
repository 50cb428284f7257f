#pragma once

#include <chrono>
#include <functional>

// A run occupies the window's thread; between pieces of its work this lets the pending
// paint events through, so the window keeps showing the run, while the user's input waits
// until the run is over. It does so at most about every 30 ms: on a run of many small files
// a repaint after each file would cost more than the files themselves.
class PaintPacer {
  public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kInterval{30};

    // `before_paint` brings the window up to date just before it is painted, for work too
    // costly to do after every file (such as scrolling the list). The clock is the steady
    // clock unless a test brings its own.
    explicit PaintPacer(std::function<void()> before_paint = {}, Clock clock = {});

    // Lets paint events through when kInterval has passed since the last time (or since
    // the pacer was made); otherwise returns at once.
    void Step();

  private:
    std::function<void()> before_paint_;
    Clock clock_;
    std::chrono::milliseconds last_;
};
