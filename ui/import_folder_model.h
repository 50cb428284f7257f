#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "import_listing.h"
#include "text/code_page.h"

// The import dialog's list: one folder's entries, a row each, with the columns name, size
// and modified. A folder of tens of thousands of files is listed at once, so each row keeps
// only its entry; what it shows is worked out when the row is first drawn.
class ImportFolderModel : public QAbstractTableModel {
  public:
    enum Column { kName, kSize, kModified, kColumnCount };

    explicit ImportFolderModel(const quorvex::CodePage& ansi, QObject* parent = nullptr);

    void Show(std::string folder, std::vector<ImportEntry> entries);
    const std::string& Folder() const { return folder_; }
    const ImportEntry& Entry(int row) const { return rows_[static_cast<std::size_t>(row)].entry; }
    std::string EntryPath(int row) const;
    QString ShownName(int row) const;
    // The row whose entry is named `name` as it is typed: by its bytes, or by the text it is
    // shown as (a GBK name typed as the Chinese it shows); none when no entry is.
    std::optional<int> RowNamed(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct Details {
        bool known = false;
        qint64 size = 0;
        qint64 modified = 0;  // seconds since the epoch
    };
    struct Row {
        ImportEntry entry;
        // Filled when first asked for.
        std::optional<QString> shown_name;
        std::optional<Details> details;
    };

    const Details& DetailsOf(int row) const;
    QVariant Display(int row, int column) const;

    const quorvex::CodePage& ansi_;
    std::string folder_;
    mutable std::vector<Row> rows_;
    QIcon folder_icon_;
    QIcon file_icon_;
};
