#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "pump/run_file.h"

class QMimeData;
class QWidget;

// The files that paths (as the bytes the system names them by) stand for, in their order: a
// path that is no folder as it is, whether or not it exists; a folder walked as quorvex-cli
// walks one (its text files, depth first in byte order of their names; hidden, ignored,
// binary and backup files left out), those files marked as walked. A folder that cannot be
// walked brings what was found before the failure.
std::vector<quorvex::RunFile> FilesAt(const std::vector<std::string>& paths);

// The files a drop brings: those of its local addresses, as FilesAt takes them. Addresses
// that are not local files bring nothing.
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
