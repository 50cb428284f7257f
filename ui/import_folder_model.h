#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import_listing.h"
#include "import_name_filter.h"
#include "text/code_page.h"

// The import dialog's list: one folder's entries, a row each, with the columns name, size
// and modified. Folders come first, then files, each part in the order asked for (by name in
// byte order at first). Hidden names are listed only when asked for, files only when the
// name filter lists them. A folder of tens of thousands of files is listed at once, so each
// entry keeps only its name; what it shows is worked out when it is first drawn or sorted by.
class ImportFolderModel : public QAbstractTableModel {
  public:
    enum Column { kName, kSize, kModified, kColumnCount };

    explicit ImportFolderModel(const quorvex::CodePage& ansi, QObject* parent = nullptr);

    // `entries` as ListImportEntries gives them.
    void Show(std::string folder, std::vector<ImportEntry> entries);
    const std::string& Folder() const { return folder_; }
    void ShowHidden(bool shown);
    void Filter(ImportNameFilter filter);

    // Of the rows as listed.
    const ImportEntry& Entry(int row) const { return EntryAt(row).entry; }
    std::string EntryPath(int row) const;
    QString ShownName(int row) const;
    // The row that lists the entry named by these bytes; none when no row does.
    std::optional<int> RowOf(std::string_view name) const;

    // The path of the entry named `name` as it is typed, listed or not: by its bytes, or by
    // the text it is shown as (a GBK name typed as the Chinese it shows); none when no entry
    // of the folder is.
    std::optional<std::string> PathNamed(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

  private:
    struct Details {
        bool known = false;
        qint64 size = 0;
        qint64 modified = 0;  // seconds since the epoch
    };
    struct Item {
        ImportEntry entry;
        // Filled when first asked for.
        mutable std::optional<QString> shown_name;
        mutable std::optional<Details> details;
    };

    const Item& EntryAt(int row) const { return items_[listed_[static_cast<std::size_t>(row)]]; }
    QString ShownNameOf(const Item& item) const;
    const Details& DetailsOf(const Item& item) const;
    QVariant Display(int row, int column) const;

    void Relist();
    bool Listed(const Item& item) const;
    void SortListed();
    bool Before(std::size_t left, std::size_t right) const;

    const quorvex::CodePage& ansi_;
    std::string folder_;
    // Every entry, in the order ListImportEntries gives them, and the indices of those listed
    // in the order listed.
    std::vector<Item> items_;
    std::vector<std::size_t> listed_;
    bool hidden_shown_ = false;
    ImportNameFilter filter_;
    int sort_column_ = kName;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    QIcon folder_icon_;
    QIcon file_icon_;
};
