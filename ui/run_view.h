#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pump/run_observer.h"

class FileList;

// Shows a run in the file list, on the window's thread (a run file's row is its `listed`,
// so a run may leave rows out): "OK" in a row once its file is converted, the share done in
// the row of a file that takes long, the row at work scrolled into view; a finished row's
// status tells, when pointed at, how many replacements its file got ("替换 12 处").
class RunView final : public quorvex::RunObserver {
  public:
    explicit RunView(FileList& list);

    void FileStarted(std::size_t index, const quorvex::RunFile& file) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;
    void FileDone(std::size_t index, const quorvex::FileReport& report) override;

    // Scrolling the list costs as much as converting a small file, so the row at work is
    // brought into view only when asked, not for every file.
    void ShowCurrentRow();

    // After a stop: the file that did not finish gets back the status it had, not the share
    // it reached.
    void RestoreUnfinishedRow();
    // After a failure: the file that did not finish says "失败", and why when pointed at.
    void MarkUnfinishedRowFailed(const QString& reason);

  private:
    FileList& list_;
    std::size_t current_row_ = 0;
    std::optional<std::size_t> shown_row_;
    bool file_started_ = false;
    QString status_before_;
    QElapsedTimer file_time_;
};
