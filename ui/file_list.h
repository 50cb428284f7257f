#pragma once

#include <QString>
#include <string>
#include <vector>

#include "pump/run_file.h"
#include "text/code_page.h"

class QTableWidget;

// The rows of the window's file list: a path each, as the bytes it was given as, and a
// status text. The path is shown as PathText reads it, a long one shortened in its middle so
// that its file name stays in view, and each row's tooltip shows it in full, made absolute.
class FileList {
  public:
    FileList(QTableWidget& table, const quorvex::CodePage& ansi);

    int Count() const;
    // `walked`: the file was found by walking a dropped folder rather than named by the
    // user; such a file is left as it is when its new content would be the same.
    void Add(const std::string& path, const QString& status, bool walked = false);
    std::string Path(int row) const;
    std::vector<std::string> Paths() const;
    // The rows as the files of a run.
    std::vector<quorvex::RunFile> Files() const;
    QString Status(int row) const;
    // `tip`: shown when the pointer rests on the status (why a file failed).
    void SetStatus(int row, const QString& status, const QString& tip = {});
    void Remove(int row);
    void Clear();

    // The selected row, or -1.
    int Selected() const;
    // Selects a row (none for -1) without moving the focus or scrolling.
    void Select(int row);
    void ScrollTo(int row);

  private:
    QTableWidget& table_;
    const quorvex::CodePage& ansi_;
};
