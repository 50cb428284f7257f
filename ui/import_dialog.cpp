/*
 * Lets the user browse folders and pick files, keeping paths as bytes while showing them as
 * decoded text. Every change of folder goes through GoTo, which lists the folder, fills the model
 * and resets the name field; every successful pick ends in Choose. The flag
 * name_follows_selection_ links the list and the name field: it tells whether the field mirrors
 * the selection or holds typed text, and so which of the two Open acts on.
 */
#include "import_dialog.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <exception>

#include "base/stream_errors.h"
#include "import_folder_model.h"
#include "import_listing.h"
#include "import_paths.h"
#include "path_text.h"
#include "typed_names.h"

namespace {

// Past this many, the file name field shows no more of the selected names: tens of
// thousands of them in one line of text would take seconds to lay out, and the selection
// itself is what "打开" returns.
constexpr int kNamesShown = 100;
constexpr int kOpenHeight = 420;

std::string Bytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as none.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// The order matters: LayOut places the widgets BuildControls made, Connect needs the view's
// selection model, and SizeToColumns reads the layout's margins. The first GoTo comes last, when
// everything it updates exists.
ImportDialog::ImportDialog(QWidget* owner, const quorvex::CodePage& ansi, const std::string& start)
    : QDialog(owner), ansi_(ansi), model_(new ImportFolderModel(ansi, this)) {
    setModal(true);
    setSizeGripEnabled(true);
    BuildControls();
    LayOut();
    Connect();
    SizeToColumns();
    // An empty start, or one that cannot be listed, falls back to the working directory.
    if (start.empty() || !GoTo(start)) {
        GoTo(".");
    }
    name_->setFocus();
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::BuildControls() {
    look_in_label_ = new QLabel(QStringLiteral("查找范围："), this);
    look_in_label_->setObjectName(QStringLiteral("lookInLabel"));
    look_in_ = new QLineEdit(this);
    look_in_->setObjectName(QStringLiteral("lookInEdit"));
    look_in_label_->setBuddy(look_in_);
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("upButton"));
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up_->setToolTip(QStringLiteral("向上一级"));

    entries_ = new QTableView(this);
    entries_->setObjectName(QStringLiteral("entryView"));
    entries_->setModel(model_);
    // Set for a folder of tens of thousands of entries: rows of one fixed height, no
    // sorting by the view (the listing is in order), and select-all as one range.
    entries_->setSelectionBehavior(QAbstractItemView::SelectRows);
    entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entries_->setSortingEnabled(false);
    entries_->setShowGrid(false);
    entries_->setWordWrap(false);
    entries_->setTabKeyNavigation(false);
    QHeaderView* rows = entries_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The height comes from the font, so rows never have to be measured one by one.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    entries_->horizontalHeader()->setHighlightSections(false);
    entries_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    listing_error_ = new QLabel(this);
    listing_error_->setObjectName(QStringLiteral("listingError"));
    listing_error_->setWordWrap(true);
    listing_error_->hide();

    name_label_ = new QLabel(QStringLiteral("文件名："), this);
    name_label_->setObjectName(QStringLiteral("fileNameLabel"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("fileNameEdit"));
    name_label_->setBuddy(name_);
    type_label_ = new QLabel(QStringLiteral("文件类型："), this);
    type_label_->setObjectName(QStringLiteral("fileTypeLabel"));
    // The one file type shows every file.
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("fileTypeCombo"));
    type_->addItem(QStringLiteral("*.*"));
    type_label_->setBuddy(type_);

    open_ = new QPushButton(QStringLiteral("打开"), this);
    open_->setObjectName(QStringLiteral("openButton"));
    // As the default button it is pressed by an Enter that the focused widget does not use.
    open_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
}

void ImportDialog::LayOut() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(look_in_label_, 0, 0);
    grid->addWidget(look_in_, 0, 1);
    grid->addWidget(up_, 0, 2, Qt::AlignLeft);
    grid->addWidget(entries_, 1, 0, 1, 3);
    grid->addWidget(listing_error_, 2, 0, 1, 3);
    grid->addWidget(name_label_, 3, 0);
    grid->addWidget(name_, 3, 1);
    grid->addWidget(open_, 3, 2);
    grid->addWidget(type_label_, 4, 0);
    grid->addWidget(type_, 4, 1);
    grid->addWidget(cancel_, 4, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
}

void ImportDialog::Connect() {
    connect(up_, &QToolButton::clicked, this, &ImportDialog::GoUp);
    connect(open_, &QPushButton::clicked, this, &ImportDialog::Open);
    connect(cancel_, &QPushButton::clicked, this, &ImportDialog::reject);
    // Double-click only: Enter on the list reaches "打开", which acts on the whole
    // selection rather than on the row under the cursor alone.
    connect(entries_, &QTableView::doubleClicked, this, &ImportDialog::OpenRow);
    // The selection model comes into being with setModel. Setting another model later would
    // replace it and leave this connection on the old one.
    connect(entries_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportDialog::ShowSelectionNames);
    // textEdited fires for the user's changes only, not for setText. With textChanged, the names
    // that ShowSelectionNames writes would pass for typed ones.
    connect(name_, &QLineEdit::textEdited, this, [this] { name_follows_selection_ = false; });
    look_in_->installEventFilter(this);
    entries_->installEventFilter(this);
}

// Opens wide enough to show every column whole.
void ImportDialog::SizeToColumns() {
    const QFontMetrics metrics = fontMetrics();
    QHeaderView* columns = entries_->horizontalHeader();
    columns->resizeSection(ImportFolderModel::kName, metrics.averageCharWidth() * 40);
    // Sample texts with trailing blanks stand for the widest usual content and some padding.
    columns->resizeSection(ImportFolderModel::kSize, metrics.horizontalAdvance("1,023.9 KiB  "));
    columns->resizeSection(ImportFolderModel::kModified,
                           metrics.horizontalAdvance(QStringLiteral("2000-00-00 00:00    ")));
    const QMargins margins = layout()->contentsMargins();
    // The vertical scroll bar's width is counted in advance, so that its appearance in a long
    // folder does not hide part of the last column.
    const int list_width = columns->length() + 2 * entries_->frameWidth() +
                           entries_->verticalScrollBar()->sizeHint().width();
    resize(list_width + margins.left() + margins.right(), kOpenHeight);
}

const std::string& ImportDialog::Folder() const {
    return model_->Folder();
}

// The folder is listed before anything is changed. If that fails, the old folder and its entries
// stay in the list, the look-in line goes back to that folder, and the reason appears below the
// list. Returns whether the new folder is shown.
bool ImportDialog::GoTo(const std::string& folder) {
    const std::string clean = CleanFolderPath(folder);
    std::vector<ImportEntry> entries;
    try {
        entries = ListImportEntries(clean);
    } catch (const std::exception& error) {
        listing_error_->setText(PathText(quorvex::ErrorBoxText(error.what()), ansi_));
        listing_error_->show();
        look_in_->setText(PathText(Folder(), ansi_));
        return false;
    }
    listing_error_->hide();
    model_->Show(clean, std::move(entries));
    look_in_->setText(PathText(clean, ansi_));
    // The names belonged to the folder just left. Clearing the field does not fire textEdited, so
    // the flag is set by hand; left false, "打开" would read the empty field and ignore a selection.
    name_->clear();
    name_follows_selection_ = true;
    return true;
}

void ImportDialog::GoUp() {
    GoTo(ParentFolder(Folder()));
}

void ImportDialog::GoToTypedFolder() {
    const QString typed = look_in_->text();
    // The line shows the folder decoded; unchanged, it stands for the folder's own bytes.
    if (typed == PathText(Folder(), ansi_)) {
        // Going to the same folder again lists it afresh. Encoding the shown text instead could
        // name another path when the folder's bytes did not decode cleanly.
        GoTo(Folder());
        return;
    }
    GoTo(TypedPath(Folder(), Bytes(typed)));
}

void ImportDialog::Open() {
    if (name_follows_selection_) {
        OpenSelection();
    } else {
        OpenTyped();
    }
}

// Files are returned, folders passed over; a lone selected folder is entered.
void ImportDialog::OpenSelection() {
    // Three files and a folder selected return the three files. Two folders without a file, or no
    // selection at all, do nothing and leave the dialog open.
    std::vector<std::string> files;
    std::vector<int> folders;
    for (const int row : SelectedRows()) {
        if (model_->Entry(row).folder) {
            folders.push_back(row);
        } else {
            files.push_back(model_->EntryPath(row));
        }
    }
    if (!files.empty()) {
        Choose(std::move(files));
    } else if (folders.size() == 1) {
        GoTo(model_->EntryPath(folders.front()));
    }
}

void ImportDialog::OpenTyped() {
    std::vector<std::string> files;
    for (const QString& name : TypedNames(name_->text())) {
        // A listed name keeps its own bytes, also when it was typed as the text it shows.
        const std::optional<int> row = model_->RowNamed(name);
        // RowNamed finds the entry whose name was typed, and its stored path is used. Other names
        // are encoded and resolved by TypedPath from the current folder, so a file that is not
        // listed can be named too.
        files.push_back(row ? model_->EntryPath(*row) : TypedPath(Folder(), Bytes(name)));
    }
    // Only a single name is tested for being a folder and entered. An empty field gives no names,
    // and the dialog stays open.
    if (files.size() == 1 && IsFolder(files.front())) {
        GoTo(files.front());
    } else if (!files.empty()) {
        Choose(std::move(files));
    }
}

void ImportDialog::OpenRow(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    if (model_->Entry(index.row()).folder) {
        // GoTo replaces the model's entries, so the index must not be used after this call.
        GoTo(model_->EntryPath(index.row()));
    } else {
        Choose({model_->EntryPath(index.row())});
    }
}

void ImportDialog::Choose(std::vector<std::string> files) {
    // Stored before accept, which ends exec: DialogRunner::ChooseFiles reads the files right after
    // that.
    chosen_ = std::move(files);
    accept();
}

// Runs on every change of the selection and overwrites typed text, so the latest action decides
// what "打开" does. With 150 files selected the field names the first 100 and ends in an ellipsis,
// yet all 150 are returned, because OpenSelection reads the rows and not this text.
void ImportDialog::ShowSelectionNames() {
    QStringList files;
    QStringList folders;
    bool cut = false;
    for (const int row : SelectedRows()) {
        // Files and folders are counted apart, so many selected folders do not use up the places
        // for file names.
        QStringList& names = model_->Entry(row).folder ? folders : files;
        if (names.size() < kNamesShown) {
            names << model_->ShownName(row);
        } else {
            cut = true;
        }
    }
    // A lone folder is named, as "打开" would enter it; folders among files are not.
    const QStringList& shown = files.isEmpty() && folders.size() == 1 ? folders : files;
    name_->setText(NamesText(shown) + (cut && !files.isEmpty() ? QStringLiteral(" …") : QString()));
    name_follows_selection_ = true;
}

// The selection is a set of ranges in no promised order. Marking rows in a table first gives each
// row once and in list order: ranges 5 to 7 and 2 to 3 yield 2, 3, 5, 6, 7. The cost follows the
// number of rows, also when everything is selected.
std::vector<int> ImportDialog::SelectedRows() const {
    std::vector<bool> selected(static_cast<std::size_t>(model_->rowCount()));
    for (const QItemSelectionRange& range : entries_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            selected[static_cast<std::size_t>(row)] = true;
        }
    }
    std::vector<int> rows;
    for (std::size_t row = 0; row < selected.size(); ++row) {
        if (selected[row]) {
            rows.push_back(static_cast<int>(row));
        }
    }
    return rows;
}

bool ImportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    // The cast is valid only after the type check above.
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Enter in the look-in line goes to the folder typed there instead of pressing "打开".
    if (watched == look_in_ && IsEnter(key)) {
        GoToTypedFolder();
        // Returning true consumes the key; passed on, it would reach the default button as well.
        return true;
    }
    // Backspace goes up only from the list; in the text lines it still deletes a character.
    if (watched == entries_ && key.key() == Qt::Key_Backspace) {
        GoUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
