/*
 * Serves one folder's entries to a table view from memory. Show swaps in a whole new list; the
 * view then asks for cells through data, which hands text requests to Display. Name text and stat
 * results are worked out on first request and kept in the row, so const methods write to rows_
 * without a lock and calls must not overlap across threads. Row numbers are not checked: they must
 * lie between 0 and rowCount() - 1.
 */
#include "import_folder_model.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStyle>

#include "path_text.h"
#include "walk/joined_path.h"

ImportFolderModel::ImportFolderModel(const quorvex::CodePage& ansi, QObject* parent)
    : QAbstractTableModel(parent),
      ansi_(ansi),
      // One icon for folders and one for files: a file's own icon would mean looking up its
      // type for every row drawn.
      folder_icon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      file_icon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

// Folder and rows change together inside the reset, because EntryPath joins one to the other and
// views drop their old indexes here. Rows start with nothing cached, so showing the same folder
// again reads sizes and times afresh.
void ImportFolderModel::Show(std::string folder, std::vector<ImportEntry> entries) {
    beginResetModel();
    folder_ = std::move(folder);
    rows_.clear();
    rows_.reserve(entries.size());
    for (ImportEntry& entry : entries) {
        rows_.push_back({std::move(entry), std::nullopt, std::nullopt});
    }
    endResetModel();
}

std::string ImportFolderModel::EntryPath(int row) const {
    return quorvex::JoinedPath(folder_, Entry(row).name);
}

QString ImportFolderModel::ShownName(int row) const {
    Row& shown = rows_[static_cast<std::size_t>(row)];
    if (!shown.shown_name) {
        shown.shown_name = PathText(shown.entry.name, ansi_);
    }
    return *shown.shown_name;
}

// Two passes, so that a match by bytes in a late row still wins over a match by shown text in an
// early one. Names with different bytes can read the same on screen; the first such row is then
// returned.
std::optional<int> ImportFolderModel::RowNamed(const QString& name) const {
    const QByteArray bytes = QFile::encodeName(name);
    const std::string_view typed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (Entry(row).name == typed) {
            return row;
        }
    }
    for (int row = 0; row < rows; ++row) {
        if (ShownName(row) == name) {
            return row;
        }
    }
    return std::nullopt;
}

int ImportFolderModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportFolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const ImportFolderModel::Details& ImportFolderModel::DetailsOf(int row) const {
    Row& shown = rows_[static_cast<std::size_t>(row)];
    if (!shown.details) {
        Details details;
        struct stat status {};
        // A failure is cached as well, with known left false: the size and date cells of a
        // vanished entry stay blank, and stat is not repeated for it until the next Show.
        if (stat(EntryPath(row).c_str(), &status) == 0) {
            details = {true, status.st_size, status.st_mtim.tv_sec};
        }
        shown.details = details;
    }
    return *shown.details;
}

QVariant ImportFolderModel::Display(int row, int column) const {
    if (column == kName) {
        return ShownName(row);
    }
    const Details& details = DetailsOf(row);
    if (!details.known) {
        return {};
    }
    if (column == kSize) {
        return Entry(row).folder ? QString() : QLocale().formattedDataSize(details.size);
    }
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(details.modified),
                              QStringLiteral("yyyy-MM-dd HH:mm"));
}

QVariant ImportFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Display(index.row(), index.column());
        case Qt::DecorationRole:
            if (index.column() == kName) {
                return Entry(index.row()).folder ? folder_icon_ : file_icon_;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == kSize) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        default:
            return {};
    }
}

QVariant ImportFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kName:
            return QStringLiteral("名称");
        case kSize:
            return QStringLiteral("大小");
        case kModified:
            return QStringLiteral("修改日期");
        default:
            return {};
    }
}
