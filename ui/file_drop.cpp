/*
 * Turns what the user drops on a widget into files for a run. FileDropTarget filters the widget's
 * drag and drop events; for an accepted drop, DroppedFiles reads the local addresses as raw path
 * bytes and marks folders with a trailing "/", and FilesAt then walks the marked paths and takes
 * the others as they are. That slash is the one sign of a folder between these steps, so a
 * folder's path must go through AsFolder before it reaches FilesAt.
 */
#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "walk/walk.h"

namespace {

// The path's bytes as they stand in the address: a name that is not UTF-8 stays
// percent-encoded there and comes back unchanged.
std::string LocalPathBytes(const QUrl& url) {
    // A fully encoded path is plain ASCII, so toLatin1 loses nothing; "%FF" then decodes to the
    // single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

void AddWalkedFiles(const std::string& folder, std::vector<quorvex::RunFile>& files) {
    try {
        quorvex::WalkFolder(folder, quorvex::WalkOptions{}, [&](const quorvex::WalkedFile& found) {
            if (found.kind == quorvex::ContentKind::Text) {
                files.push_back({found.path, 0, true});
            }
        });
    } catch (const std::exception&) {
        // A drop or an import has no place to say why; the files found so far are listed.
    }
}

bool BringsFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

std::vector<quorvex::RunFile> FilesAt(std::vector<std::string> paths) {
    std::vector<quorvex::RunFile> files;
    files.reserve(paths.size());
    for (std::string& path : paths) {
        if (path.ends_with('/')) {
            AddWalkedFiles(path, files);
        } else {
            files.push_back({std::move(path), 0, false});
        }
    }
    return files;
}

std::string AsFolder(std::string folder) {
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    return folder;
}

std::vector<quorvex::RunFile> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        std::string path = LocalPathBytes(url);
        std::error_code error;
        // With the error argument, a path that cannot be looked up counts as a file instead of
        // throwing.
        paths.push_back(std::filesystem::is_directory(path, error) ? AsFolder(std::move(path))
                                                                   : std::move(path));
    }
    return FilesAt(std::move(paths));
}

FileDropTarget::FileDropTarget(QWidget& target, Receiver receive, std::function<bool()> accepting)
    : QObject(&target), receive_(std::move(receive)), accepting_(std::move(accepting)) {
    target.setAcceptDrops(true);
    // The filter is the target's child, so it is destroyed along with the widget it watches.
    target.installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The drag-enter event derives from the drag-move event, so one cast serves both.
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
            // Asked again at the drop, since the answer may have changed after the last drag move.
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
