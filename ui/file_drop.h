#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

// The files a drop brings, as the bytes the system names them by: a dropped file as it is,
// a dropped folder as the regular files directly inside it in name (byte) order. Addresses
// that are not local files bring nothing.
std::vector<std::string> DroppedFiles(const QMimeData& data);

// Lets local files and folders be dropped on a widget (for a scrolled view, its viewport)
// and hands the files of each drop on, as long as `accepting` says so.
class FileDropTarget : public QObject {
  public:
    using Receiver = std::function<void(const std::vector<std::string>& files)>;

    FileDropTarget(QWidget& target, Receiver receive, std::function<bool()> accepting);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Receiver receive_;
    std::function<bool()> accepting_;
};
