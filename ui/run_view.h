#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pump/run_observer.h"
#include "run_tally.h"

class FileList;

// Shows a run in the file list, on the window's thread (a run file's row is its `listed`,
// so a run may leave rows out): "OK" in a row once its file is converted ("OK（丢失 2 个字符）"
// when its export lost characters), the share done in the row of a file that takes long,
// the row at work scrolled into view; a finished row's status tells, when pointed at, how
// many replacements its file got ("替换 12 处") and the first character lost. In a run that
// keeps going, a file that fails says "失败" and, when pointed at, why.
class RunView final : public quorvex::RunObserver {
  public:
    RunView(FileList& list, bool keeps_going);

    void FileStarted(std::size_t index, const quorvex::RunFile& file) override;
    void FileProgress(std::size_t index, std::uint64_t done, std::uint64_t total) override;
    void FileDone(std::size_t index, const quorvex::FileReport& report) override;
    void FileFailed(std::size_t index, const quorvex::RunFile& file,
                    const std::exception& error) override;
    bool KeepsGoing() const override { return keeps_going_; }

    // Scrolling the list costs as much as converting a small file, so the row at work is
    // brought into view only when asked, not for every file.
    void ShowCurrentRow();

    // After a stop: the file that did not finish gets back the status it had, not the share
    // it reached.
    void RestoreUnfinishedRow();
    // After a failure: the file that did not finish says "失败", and why when pointed at.
    void MarkUnfinishedRowFailed(const QString& reason);

    // What the files told so far came to.
    const RunTally& Tally() const { return tally_; }

  private:
    FileList& list_;
    const bool keeps_going_;
    std::size_t current_row_ = 0;
    std::optional<std::size_t> shown_row_;
    bool file_started_ = false;
    QString status_before_;
    QElapsedTimer file_time_;
    RunTally tally_;
};
