/*
 * Presents one folder's entries as a table that can be filtered and sorted without copying them.
 * items_ keeps the entries in the order they were given, and listed_ holds the indexes of those
 * shown, in row order; a row therefore leads to an entry through listed_. Show, ShowHidden and
 * Filter rebuild listed_ inside a model reset, while sort reorders it and moves the persistent
 * indexes along. Shown names, sizes and dates are worked out when first needed and kept with the
 * item, so a large folder opens without a lookup per entry.
 */
#include "import_folder_model.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStyle>
#include <algorithm>

#include "path_text.h"
#include "walk/joined_path.h"

ImportFolderModel::ImportFolderModel(const quorvex::CodePage& ansi, QObject* parent)
    : QAbstractTableModel(parent),
      ansi_(ansi),
      // One icon for folders and one for files: a file's own icon would mean looking up its
      // type for every row drawn.
      folder_icon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      file_icon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

// The order of the entries must be kept, as SortListed and Before take an item's index for its
// place by name. The name filter, the hidden setting and the sort order carry over from the folder
// shown before.
void ImportFolderModel::Show(std::string folder, std::vector<ImportEntry> entries) {
    beginResetModel();
    folder_ = std::move(folder);
    items_.clear();
    items_.reserve(entries.size());
    for (ImportEntry& entry : entries) {
        items_.push_back({std::move(entry), std::nullopt, std::nullopt});
    }
    Relist();
    endResetModel();
}

void ImportFolderModel::ShowHidden(bool shown) {
    // A reset would drop the view's selection, so none is made when nothing changes.
    if (shown == hidden_shown_) {
        return;
    }
    beginResetModel();
    hidden_shown_ = shown;
    Relist();
    endResetModel();
}

void ImportFolderModel::Filter(ImportNameFilter filter) {
    beginResetModel();
    filter_ = std::move(filter);
    Relist();
    endResetModel();
}

std::string ImportFolderModel::EntryPath(int row) const {
    return quorvex::JoinedPath(folder_, Entry(row).name);
}

QString ImportFolderModel::ShownName(int row) const {
    return ShownNameOf(EntryAt(row));
}

QString ImportFolderModel::ShownNameOf(const Item& item) const {
    if (!item.shown_name) {
        item.shown_name = PathText(item.entry.name, ansi_);
    }
    return *item.shown_name;
}

// Searches the listed rows alone, so an entry that is hidden or filtered out has no row here, even
// though PathNamed can find it.
std::optional<int> ImportFolderModel::RowOf(std::string_view name) const {
    const auto found = std::find_if(listed_.begin(), listed_.end(), [&](std::size_t item) {
        return items_[item].entry.name == name;
    });
    if (found == listed_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - listed_.begin());
}

// Looks through all the entries, also those not listed. Exact bytes are tried on the whole folder
// before shown text, so a name that merely looks like the typed one cannot win over the one that
// is spelled so. If two entries show the same text, the earlier one is taken.
std::optional<std::string> ImportFolderModel::PathNamed(const QString& name) const {
    const QByteArray bytes = QFile::encodeName(name);
    // A view into bytes, which has to live as long as the comparisons below.
    const std::string_view typed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    auto path = [&](const Item& item) { return quorvex::JoinedPath(folder_, item.entry.name); };
    for (const Item& item : items_) {
        if (item.entry.name == typed) {
            return path(item);
        }
    }
    for (const Item& item : items_) {
        if (ShownNameOf(item) == name) {
            return path(item);
        }
    }
    return std::nullopt;
}

void ImportFolderModel::Relist() {
    listed_.clear();
    for (std::size_t item = 0; item < items_.size(); ++item) {
        if (Listed(items_[item])) {
            listed_.push_back(item);
        }
    }
    SortListed();
}

bool ImportFolderModel::Listed(const Item& item) const {
    if (item.entry.Hidden() && !hidden_shown_) {
        return false;
    }
    // Folders pass whatever the filter says, so one can still move on from a filtered list. Asking
    // ListsEverything first avoids decoding each file's name when there is no filter.
    return item.entry.folder || filter_.ListsEverything() || filter_.Lists(ShownNameOf(item));
}

// The view's selection and current row rest on persistent indexes, which must follow their
// entries. The item behind each one is noted before the sort and its new row looked up afterwards:
// if row 0 held item 4 and item 4 is now in row 7, that index moves to row 7.
void ImportFolderModel::sort(int column, Qt::SortOrder order) {
    if (column == sort_column_ && order == sort_order_) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> items_before;
    items_before.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        items_before.push_back(listed_[static_cast<std::size_t>(index.row())]);
    }
    sort_column_ = column;
    sort_order_ = order;
    SortListed();
    // Maps an item to its row, the reverse of listed_; -1 stands for items that are not listed.
    // One table for all indexes saves a search for each of them.
    std::vector<int> row_of(items_.size(), -1);
    for (std::size_t row = 0; row < listed_.size(); ++row) {
        row_of[listed_[row]] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        after << index(row_of[items_before[static_cast<std::size_t>(i)]], before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ImportFolderModel::SortListed() {
    // The entries come with folders first, each part in byte order of the names, which is
    // the first order asked for: a large folder opens without sorting.
    if (sort_column_ == kName && sort_order_ == Qt::AscendingOrder) {
        // Ascending indexes are already the order by name, and Relist collects them that way, so
        // the sort runs just when another order was in use before.
        if (!std::is_sorted(listed_.begin(), listed_.end())) {
            std::sort(listed_.begin(), listed_.end());
        }
        return;
    }
    std::stable_sort(listed_.begin(), listed_.end(),
                     [this](std::size_t left, std::size_t right) { return Before(left, right); });
}

// Folders before files whichever way the list is sorted; entries alike in the column sorted
// by keep the byte order of their names.
bool ImportFolderModel::Before(std::size_t left, std::size_t right) const {
    const Item& a = items_[left];
    const Item& b = items_[right];
    if (a.entry.folder != b.entry.folder) {
        return a.entry.folder;
    }
    // Keys left equal fall through to the item index at the end. That covers folders when sorting
    // by size, and it stays ascending in a descending sort: two files of 10 bytes keep their name
    // order either way.
    qint64 key_a = 0;
    qint64 key_b = 0;
    if (sort_column_ == kName) {
        key_a = static_cast<qint64>(left);
        key_b = static_cast<qint64>(right);
    } else if (sort_column_ == kSize && !a.entry.folder) {
        key_a = DetailsOf(a).size;
        key_b = DetailsOf(b).size;
    } else if (sort_column_ == kModified) {
        key_a = DetailsOf(a).modified;
        key_b = DetailsOf(b).modified;
    }
    if (key_a != key_b) {
        return sort_order_ == Qt::AscendingOrder ? key_a < key_b : key_b < key_a;
    }
    return left < right;
}

int ImportFolderModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows below its cells, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

int ImportFolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Looks the file up once and keeps the result, also a failed one, so a broken link is not tried
// again at each repaint. Sorting by size or date fills this in for the entries it compares.
const ImportFolderModel::Details& ImportFolderModel::DetailsOf(const Item& item) const {
    if (!item.details) {
        Details details;
        struct stat status {};
        const std::string path = quorvex::JoinedPath(folder_, item.entry.name);
        if (stat(path.c_str(), &status) == 0) {
            details = {true, status.st_size, status.st_mtim.tv_sec};
        }
        item.details = details;
    }
    return *item.details;
}

QVariant ImportFolderModel::Display(int row, int column) const {
    if (column == kName) {
        return ShownName(row);
    }
    const Details& details = DetailsOf(EntryAt(row));
    // An entry that could not be looked up gets blank cells rather than a size of zero or a
    // made-up date.
    if (!details.known) {
        return {};
    }
    if (column == kSize) {
        return Entry(row).folder ? QString() : QLocale().formattedDataSize(details.size);
    }
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(details.modified),
                              QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The view asks for the cells it draws, which keeps name decoding and file lookups to the rows in
// sight unless a sort or filter needs more.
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
