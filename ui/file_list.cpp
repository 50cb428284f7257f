/*
 * Keeps the path and status of a row in the table's own items, with no second list beside them, so
 * the numbers of later rows shift when a row is removed. The path cell shows decoded text, while
 * its item data holds the original bytes and the walked mark; Path, Paths and Files read that data
 * and not the text. Path, Status and SetStatus need an existing row, as they use its items without
 * a check.
 */
#include "file_list.h"

#include <QByteArray>
#include <QItemSelectionModel>
#include <QTableWidget>

#include "base/system_text.h"
#include "path_text.h"

namespace {

constexpr int kPathColumn = 0;
constexpr int kStatusColumn = 1;
// The shown text is decoded and cannot stand in for the path, so the bytes are kept under a role
// of their own.
constexpr int kPathBytesRole = Qt::UserRole;
constexpr int kWalkedRole = Qt::UserRole + 1;

}  // namespace

FileList::FileList(QTableWidget& table, const quorvex::CodePage& ansi)
    : table_(table), ansi_(ansi) {
    // A path too long for its column loses its middle, so the file name at its end stays in
    // view (the statuses beside it fit their column whole).
    table_.setTextElideMode(Qt::ElideMiddle);
}

int FileList::Count() const {
    return table_.rowCount();
}

// Both cells get an item here; the methods that read or change a row rely on it, since item()
// returns null for a cell without one.
void FileList::Add(const std::string& path, const QString& status, bool walked) {
    const int row = table_.rowCount();
    table_.insertRow(row);
    auto* caption = new QTableWidgetItem(PathText(path, ansi_));
    caption->setData(kPathBytesRole, QByteArray(path.data(), qsizetype(path.size())));
    caption->setData(kWalkedRole, walked);
    caption->setToolTip(PathText(quorvex::FullPath(path), ansi_));
    table_.setItem(row, kPathColumn, caption);
    table_.setItem(row, kStatusColumn, new QTableWidgetItem(status));
}

std::string FileList::Path(int row) const {
    const QByteArray bytes = table_.item(row, kPathColumn)->data(kPathBytesRole).toByteArray();
    return bytes.toStdString();
}

std::vector<std::string> FileList::Paths() const {
    std::vector<std::string> paths;
    const int count = Count();
    paths.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        paths.push_back(Path(row));
    }
    return paths;
}

std::vector<quorvex::RunFile> FileList::Files() const {
    std::vector<quorvex::RunFile> files;
    const int count = Count();
    files.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const bool walked = table_.item(row, kPathColumn)->data(kWalkedRole).toBool();
        // The row goes along as the second value: the files of a three-row list carry 0, 1 and 2.
        // It matches the list until a row is removed.
        files.push_back({Path(row), static_cast<std::size_t>(row), walked});
    }
    return files;
}

QString FileList::Status(int row) const {
    return table_.item(row, kStatusColumn)->text();
}

void FileList::SetStatus(int row, const QString& status, const QString& tip) {
    QTableWidgetItem* item = table_.item(row, kStatusColumn);
    item->setText(status);
    // Each change is an item change for the list's watchers: only a real one is made.
    if (item->toolTip() != tip) {
        item->setToolTip(tip);
    }
}

void FileList::Remove(int row) {
    table_.removeRow(row);
}

void FileList::Clear() {
    table_.setRowCount(0);
}

int FileList::Selected() const {
    const QModelIndexList rows = table_.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FileList::Select(int row) {
    QItemSelectionModel* selection = table_.selectionModel();
    if (row < 0 || row >= Count()) {
        selection->clearSelection();
        return;
    }
    // select() leaves the current index alone; moving that could scroll the view.
    selection->select(table_.model()->index(row, kPathColumn),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileList::ScrollTo(int row) {
    if (row >= 0 && row < Count()) {
        table_.scrollToItem(table_.item(row, kPathColumn));
    }
}
