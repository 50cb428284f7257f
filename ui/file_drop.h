#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "pump/run_file.h"

class QMimeData;
class QWidget;

// The files that paths (as the bytes the system names them by) stand for, in their order.
// A path ending in "/" is a folder, walked as quorvex-cli walks one (its text files, depth
// first in byte order of their names; hidden, ignored, binary and backup files left out),
// those files marked as walked; a folder that cannot be walked brings what was found before
// the failure. Any other path is a file, taken as it is whether or not it exists. (Those who
// give the paths know which are folders: nothing is looked up here, for tens of thousands of
// files chosen at once.)
std::vector<quorvex::RunFile> FilesAt(std::vector<std::string> paths);

// A folder's path as FilesAt takes it.
std::string AsFolder(std::string folder);

// The files a drop brings: those of its local addresses, its folders walked as FilesAt walks
// them. Addresses that are not local files bring nothing.
std::vector<quorvex::RunFile> DroppedFiles(const QMimeData& data);

// Lets local files and folders be dropped on a widget (for a scrolled view, its viewport)
// and hands the files of each drop on, as long as `accepting` says so.
class FileDropTarget : public QObject {
  public:
    using Receiver = std::function<void(const std::vector<quorvex::RunFile>& files)>;

    FileDropTarget(QWidget& target, Receiver receive, std::function<bool()> accepting);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Receiver receive_;
    std::function<bool()> accepting_;
};
