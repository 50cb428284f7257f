#include "run_view.h"

#include "file_list.h"

namespace {

// A file that takes longer than this shows the share done in its row.
constexpr qint64 kShowShareAfterMs = 500;
const QString kConverted = QStringLiteral("OK");
const QString kNothingToChange = QStringLiteral("无需修改");
const QString kFailed = QStringLiteral("失败");

}  // namespace

RunView::RunView(FileList& list) : list_(list) {}

void RunView::ShowCurrentRow() {
    if (shown_row_ != current_row_) {
        shown_row_ = current_row_;
        list_.ScrollTo(static_cast<int>(current_row_));
    }
}

void RunView::FileStarted(std::size_t, const quorvex::RunFile& file) {
    current_row_ = file.listed;
    file_started_ = true;
    status_before_ = list_.Status(static_cast<int>(current_row_));
    file_time_.start();
}

void RunView::FileProgress(std::size_t, std::uint64_t done, std::uint64_t total) {
    if (file_time_.elapsed() >= kShowShareAfterMs && total > 0) {
        list_.SetStatus(static_cast<int>(current_row_),
                        QStringLiteral("%1%").arg(done * 100 / total));
    }
}

void RunView::FileDone(std::size_t, const quorvex::FileReport& report) {
    QString tip = QStringLiteral("替换 %1 处").arg(report.replacements);
    // Bytes that read both ways and were read in a close call: the user should know which
    // reading was taken, to check the file (and its backup) if it was the wrong one.
    if (report.close_call) {
        tip += report.kind == quorvex::ekUtf8 ? QStringLiteral("；按 UTF-8 读取（也可能是 GBK）")
                                              : QStringLiteral("；按 GBK 读取（也可能是 UTF-8）");
    }
    list_.SetStatus(static_cast<int>(current_row_), report.written ? kConverted : kNothingToChange,
                    tip);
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
