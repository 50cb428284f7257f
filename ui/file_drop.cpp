#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <filesystem>

namespace {

// The path's bytes as they stand in the address: a name that is not UTF-8 stays
// percent-encoded there and comes back unchanged.
std::string LocalPathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> RegularFilesInside(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code not_regular;
        if (entry.is_regular_file(not_regular)) {
            files.push_back(entry.path().native());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool BringsFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

std::vector<std::string> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const std::string path = LocalPathBytes(url);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            const std::vector<std::string> inside = RegularFilesInside(path);
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

FileDropTarget::FileDropTarget(QWidget& target, Receiver receive, std::function<bool()> accepting)
    : QObject(&target), receive_(std::move(receive)), accepting_(std::move(accepting)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (accepting_() && BringsFiles(drag->mimeData())) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!accepting_() || !BringsFiles(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            receive_(DroppedFiles(*drop->mimeData()));
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
