#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "paint_pacer.h"
#include "run/run_observer.h"

class FileList;

// Shows a run in the file list (a run file's row is its `listed`, so a run may leave rows
// out): "OK" in a row once its file is converted, the share done
// in the row of a file that takes long, the row at work scrolled into view; and lets the
// window's paint events (and timers) through between the pieces of the work, so the window
// keeps showing the run while the user's input waits. A stop is wanted once `stop` is set.
class RunView final : public quorvex::RunObserver {
  public:
    RunView(FileList& list, const bool& stop);
    ~RunView() override;

    void FileStarted(std::size_t index, const quorvex::RunFile& file) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;
    void FileDone(std::size_t index, const quorvex::FileReport& report) override;
    bool StopWanted() override;

    // After a stop: the file that did not finish gets back the status it had, not the share
    // it reached.
    void RestoreUnfinishedRow();
    // After a failure: the file that did not finish says "失败", and why when pointed at.
    void MarkUnfinishedRowFailed(const QString& reason);

  private:
    FileList& list_;
    const bool& stop_;
    std::size_t current_row_ = 0;
    bool file_started_ = false;
    QString status_before_;
    QElapsedTimer file_time_;
    PaintPacer pacer_;
};
