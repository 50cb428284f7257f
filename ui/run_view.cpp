/*
 * Turns a run's reports into status texts in the file list and into totals. FileStarted sets the
 * row that FileProgress and FileDone write to, so one file's reports must end before the next file
 * starts. Between start and end file_started_ is set, which tells the two methods for an
 * unfinished row whether there is one.
 */
#include "run_view.h"

#include "base/stream_errors.h"
#include "file_list.h"

namespace {

// A file that takes longer than this shows the share done in its row.
constexpr qint64 kShowShareAfterMs = 500;
// TForm1::FilesToConvert recognises converted rows by this text, alone or followed by "（", using a
// constant of its own; the two must change together.
const QString kConverted = QStringLiteral("OK");
const QString kNothingToChange = QStringLiteral("无需修改");
const QString kFailed = QStringLiteral("失败");

QString DoneStatus(const quorvex::FileReport& report) {
    if (!report.written) {
        return kNothingToChange;
    }
    const std::uint64_t lost = LostCharacters(report);
    return lost == 0 ? kConverted : kConverted + QStringLiteral("（丢失 %1 个字符）").arg(lost);
}

}  // namespace

RunView::RunView(FileList& list, bool keeps_going) : list_(list), keeps_going_(keeps_going) {}

void RunView::ShowCurrentRow() {
    // shown_row_ starts empty, so even row 0 counts as new the first time.
    if (shown_row_ != current_row_) {
        shown_row_ = current_row_;
        list_.ScrollTo(static_cast<int>(current_row_));
    }
}

void RunView::FileStarted(std::size_t, const quorvex::RunFile& file) {
    current_row_ = file.listed;
    file_started_ = true;
    // Saved before FileProgress can overwrite it with a share.
    status_before_ = list_.Status(static_cast<int>(current_row_));
    file_time_.start();
}

void RunView::FileProgress(std::size_t, std::uint64_t done, std::uint64_t total) {
    // An empty total would mean dividing by zero. The share is rounded down: 2 of 3 shows 66%.
    if (file_time_.elapsed() >= kShowShareAfterMs && total > 0) {
        list_.SetStatus(static_cast<int>(current_row_),
                        QStringLiteral("%1%").arg(done * 100 / total));
    }
}

void RunView::FileDone(std::size_t, const quorvex::FileReport& report) {
    tally_.Count(report);
    list_.SetStatus(static_cast<int>(current_row_), DoneStatus(report), ReportTip(report));
    file_started_ = false;
}

void RunView::FileFailed(std::size_t, const quorvex::RunFile& file, const std::exception& error) {
    ++tally_.failed;
    list_.SetStatus(static_cast<int>(file.listed), kFailed,
                    QString::fromUtf8(quorvex::ErrorBoxText(error.what())));
    file_started_ = false;
}

void RunView::MarkUnfinishedRowFailed(const QString& reason) {
    if (file_started_) {
        list_.SetStatus(static_cast<int>(current_row_), kFailed, reason);
    }
}

void RunView::RestoreUnfinishedRow() {
    if (file_started_) {
        list_.SetStatus(static_cast<int>(current_row_), status_before_);
    }
}
