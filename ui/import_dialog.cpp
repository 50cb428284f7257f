/*
 * Runs the import dialog: it lists one folder, and ends with the chosen paths in chosen_. GoTo is
 * the one way into a folder, whether from the look-in line, the up button, a double-click or "打开",
 * and it changes nothing but the error text and the look-in line when the folder cannot be listed.
 * name_follows_selection_ decides what "打开" acts on: the selected rows while it is true, the typed
 * text once the user has edited the name field. Paths stay bytes throughout and are decoded just
 * for display.
 */
#include "import_dialog.h"

#include <sys/stat.h>

#include <QCheckBox>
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
#include "file_drop.h"
#include "import_folder_model.h"
#include "import_listing.h"
#include "import_name_filter.h"
#include "import_paths.h"
#include "path_text.h"
#include "typed_names.h"

namespace {

// Past this many, the file name field shows no more of the selected names: tens of
// thousands of them in one line of text would take seconds to lay out, and the selection
// itself is what "打开" returns.
constexpr std::size_t kNamesShown = 100;
constexpr int kOpenHeight = 420;

std::string Bytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// stat follows links, so a link to a folder counts as a folder. A path that does not exist or
// cannot be looked up does not, and is then returned as a file.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

}  // namespace

// The order matters: LayOut and Connect use the controls BuildControls makes, and SizeToColumns
// needs the layout for its margins. The first GoTo comes after all of them because it writes to
// the fields and fills the model.
ImportDialog::ImportDialog(QWidget* owner, const quorvex::CodePage& ansi, const std::string& start)
    : QDialog(owner), ansi_(ansi), model_(new ImportFolderModel(ansi, this)) {
    setModal(true);
    setSizeGripEnabled(true);
    BuildControls();
    LayOut();
    Connect();
    SizeToColumns();
    // An empty start is tested first, so that it goes straight to the current folder without an
    // attempt to list it.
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
    // Set for a folder of tens of thousands of entries: rows of one fixed height, the model
    // sorting its own rows (it opens in the order it lists them), and select-all as one range.
    entries_->setSelectionBehavior(QAbstractItemView::SelectRows);
    entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Set before sorting is enabled, because enabling it sorts at once by the column and order the
    // indicator shows.
    entries_->horizontalHeader()->setSortIndicator(ImportFolderModel::kName, Qt::AscendingOrder);
    entries_->setSortingEnabled(true);
    entries_->setShowGrid(false);
    entries_->setWordWrap(false);
    entries_->setTabKeyNavigation(false);
    QHeaderView* rows = entries_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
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
    open_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));

    // Made last, so that it comes last in the tab order: Shift+Tab from the file name field
    // still reaches the list.
    hidden_ = new QCheckBox(QStringLiteral("显示隐藏文件(&H)"), this);
    hidden_->setObjectName(QStringLiteral("showHiddenCheck"));
}

void ImportDialog::LayOut() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(look_in_label_, 0, 0);
    grid->addWidget(look_in_, 0, 1);
    grid->addWidget(up_, 0, 2, Qt::AlignLeft);
    grid->addWidget(entries_, 1, 0, 1, 3);
    grid->addWidget(listing_error_, 2, 0, 1, 3);
    grid->addWidget(hidden_, 3, 0, 1, 3, Qt::AlignLeft);
    grid->addWidget(name_label_, 4, 0);
    grid->addWidget(name_, 4, 1);
    grid->addWidget(open_, 4, 2);
    grid->addWidget(type_label_, 5, 0);
    grid->addWidget(type_, 5, 1);
    grid->addWidget(cancel_, 5, 2);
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
    // The view gets a new selection model from setModel, so this connection has to come after
    // BuildControls has set the model.
    connect(entries_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportDialog::ShowSelectionNames);
    // textEdited is sent for the user's edits and not for setText or clear, so the dialog can fill
    // the field itself without the flag turning false.
    connect(name_, &QLineEdit::textEdited, this, [this] { name_follows_selection_ = false; });
    connect(hidden_, &QCheckBox::toggled, model_, &ImportFolderModel::ShowHidden);
    look_in_->installEventFilter(this);
    entries_->installEventFilter(this);
}

// Opens wide enough to show every column whole.
void ImportDialog::SizeToColumns() {
    const QFontMetrics metrics = fontMetrics();
    QHeaderView* columns = entries_->horizontalHeader();
    columns->resizeSection(ImportFolderModel::kName, metrics.averageCharWidth() * 40);
    columns->resizeSection(ImportFolderModel::kSize, metrics.horizontalAdvance("1,023.9 KiB  "));
    columns->resizeSection(ImportFolderModel::kModified,
                           metrics.horizontalAdvance(QStringLiteral("2000-00-00 00:00    ")));
    const QMargins margins = layout()->contentsMargins();
    // The scroll bar's width is counted in from its size hint, so that the last column stays whole
    // when a long folder makes the bar appear.
    const int list_width = columns->length() + 2 * entries_->frameWidth() +
                           entries_->verticalScrollBar()->sizeHint().width();
    resize(list_width + margins.left() + margins.right(), kOpenHeight);
}

const std::string& ImportDialog::Folder() const {
    return model_->Folder();
}

// The folder is listed before anything of the old one is replaced. If listing throws, the model
// still holds the old folder and its entries, and the look-in line is set back to that folder,
// dropping the text that failed.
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

    // The model's reset clears the selection without a selectionChanged signal, so
    // ShowSelectionNames does not run; the name field and its flag are therefore reset by hand
    // below.
    model_->Show(clean, std::move(entries));
    look_in_->setText(PathText(clean, ansi_));
    name_->clear();
    name_follows_selection_ = true;
    return true;
}

void ImportDialog::GoUp() {
    // A copy, since GoTo replaces the string that Folder refers to.
    const std::string left = Folder();
    // Nothing is selected if the parent could not be listed, or if the folder shown is still the
    // same one, as there is then no folder that was left.
    if (!GoTo(ParentFolder(left)) || left == Folder()) {
        return;
    }
    // The last part of the path is the name to look for: leaving "/a/b" selects "b". A hidden
    // folder may have no row, and then the list stays without a selection.
    if (const std::optional<int> row = model_->RowOf(left.substr(left.rfind('/') + 1))) {
        SelectRow(*row);
    }
}

void ImportDialog::SelectRow(int row) {
    const QModelIndex index = model_->index(row, ImportFolderModel::kName);
    // Moves the current index along with the selection, so that the arrow keys go on from this
    // row.
    entries_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    entries_->scrollTo(index);
}

void ImportDialog::GoToTypedFolder() {
    const QString typed = look_in_->text();
    // The line shows the folder decoded; unchanged, it stands for the folder's own bytes.
    if (typed == PathText(Folder(), ansi_)) {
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

// A lone folder is entered; in a larger selection folders are returned beside the files. Selecting
// "sub" and "a.txt" in "/d" gives "/d/sub/" and "/d/a.txt". With no row selected nothing happens
// and the dialog stays open.
void ImportDialog::OpenSelection() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() == 1 && model_->Entry(rows.front()).folder) {
        GoTo(model_->EntryPath(rows.front()));
        return;
    }
    std::vector<std::string> chosen;
    for (const int row : rows) {
        std::string path = model_->EntryPath(row);
        chosen.push_back(model_->Entry(row).folder ? AsFolder(std::move(path)) : std::move(path));
    }
    if (!chosen.empty()) {
        Choose(std::move(chosen));
    }
}

// Wildcards are tried first and end the call with the list filtered and the dialog open. Otherwise
// the text is split into names, and each becomes a path, with folders marked by a trailing "/".
void ImportDialog::OpenTyped() {
    const QString typed = name_->text();
    if (std::optional<ImportNameFilter> filter = ImportNameFilter::FromTyped(typed)) {
        // The name field keeps the typed pattern and still counts as typed, so pressing "打开" again
        // applies the filter again until a row is selected.
        model_->Filter(std::move(*filter));
        return;
    }
    std::vector<std::string> chosen;
    for (const QString& name : TypedNames(typed)) {
        // A name of the folder keeps its own bytes, also when it was typed as the text it
        // shows.
        const std::optional<std::string> named = model_->PathNamed(name);
        std::string path = named ? *named : TypedPath(Folder(), Bytes(name));
        chosen.push_back(IsFolder(path) ? AsFolder(std::move(path)) : std::move(path));
    }
    // One folder alone is entered, as with a selection; typed beside other names, it is returned
    // for the caller to walk.
    if (chosen.size() == 1 && chosen.front().ends_with('/')) {
        GoTo(chosen.front());
    } else if (!chosen.empty()) {
        Choose(std::move(chosen));
    }
}

// Acts on the row that was double-clicked and ignores the rest of the selection.
void ImportDialog::OpenRow(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    if (model_->Entry(index.row()).folder) {
        GoTo(model_->EntryPath(index.row()));
    } else {
        Choose({model_->EntryPath(index.row())});
    }
}

void ImportDialog::Choose(std::vector<std::string> files) {
    // Stored before accept(), so that whoever reacts to the dialog's closing finds the files in
    // ChosenFiles.
    chosen_ = std::move(files);
    accept();
}

// Writes the selected names into the name field, replacing what was typed there. With 250 rows
// selected it shows the first 100 and " …"; "打开" still returns all 250, because the flag set at
// the end makes it read the rows and not this shortened text.
void ImportDialog::ShowSelectionNames() {
    const std::vector<int> rows = SelectedRows();
    QStringList names;
    for (std::size_t i = 0; i < rows.size() && i < kNamesShown; ++i) {
        names << model_->ShownName(rows[i]);
    }
    const bool cut = rows.size() > kNamesShown;
    name_->setText(NamesText(names) + (cut ? QStringLiteral(" …") : QString()));
    name_follows_selection_ = true;
}

// The selection holds ranges in no promised order, so the rows are marked first and then collected
// from the top: ranges 5 to 6 and 1 to 2 give 1, 2, 5, 6. Marking takes one pass over the rows
// even when tens of thousands are selected, and needs no sort.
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

// Handles keys for the look-in line and the list before they see them. Returning true ends the key
// press here; otherwise it would go on to the widget, and Enter from there to the dialog's default
// button.
bool ImportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Enter in the look-in line goes to the folder typed there instead of pressing "打开".
    if (watched == look_in_ && IsEnter(key)) {
        GoToTypedFolder();
        return true;
    }
    if (watched == entries_ && key.key() == Qt::Key_Backspace) {
        GoUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
