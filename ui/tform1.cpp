#include "tform1.h"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <exception>

#include "background_run.h"
#include "banner_page.h"
#include "base/stream_errors.h"
#include "change_preview.h"
#include "control_settings.h"
#include "drop_refuser.h"
#include "file_drop.h"
#include "files/own_file_names.h"
#include "import_dialog.h"
#include "match_option_actions.h"
#include "message_box_fit.h"
#include "run/batch.h"
#include "run/restore_listed.h"
#include "run_input_guard.h"
#include "run_relay.h"
#include "run_view.h"
#include "skin_data.h"
#include "status_column_keeper.h"
#include "ui_tform1.h"
#include "window_placement.h"
#include "window_settings.h"

namespace {

const QString kWaiting = QStringLiteral("待命");
const QString kCompleted = QStringLiteral("已转换替换完毕");
const QString kConverted = QStringLiteral("OK");
const QString kRestored = QStringLiteral("已恢复");
const QString kFailed = QStringLiteral("失败");
const QString kNoFiles = QStringLiteral("请导入文件");
const QString kSelectToDelete = QStringLiteral("请选择要删除的文件");

constexpr int kPathColumnWidth = 380;
constexpr int kStatusColumnWidth = 50;
constexpr int kRowHeight = 17;
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kBannerLeft = 7;
constexpr int kBannerWidth = 434;
constexpr int kBannerHeight = 14;
constexpr int kBannerHiddenTop = -50;
constexpr int kBannerShownThreshold = 50;
constexpr int kBannerShownTop = 299;

std::unique_ptr<Ui::TForm1> LoadLayout(QWidget& form) {
    auto layout = std::make_unique<Ui::TForm1>();
    layout->setupUi(&form);
    return layout;
}

// Whether "从备份恢复" has something to put back at `path`: its backup (whatever it is: the
// restore checks it), or a folder to walk for backups. One look, as the menu opens.
bool HasSomethingToRestore(const std::string& path) {
    struct stat status {};
    if (::lstat(quorvex::BackupNameOf(path).c_str(), &status) == 0) {
        return true;
    }
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The end box's text: "已转换替换完毕" alone, unless the run was asked to be strict or to
// keep going, or lost characters: then what its files came to follows.
QString CompletionText(const RunTally& tally, const RunChoices& choices) {
    if (!choices.strict && !choices.keep_going && tally.lost_characters == 0) {
        return kCompleted;
    }
    return kCompleted + QLatin1Char('\n') + TallyText(tally);
}

class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TForm1::TForm1(const quorvex::CodePage& ansi, DialogRunner& dialogs,
               const std::vector<std::string>& arguments, QUrl banner_address, QWidget* parent)
    : QWidget(parent),
      ui_(LoadLayout(*this)),
      ansi_(ansi),
      dialogs_(dialogs),
      banner_address_(std::move(banner_address)),
      list_(*ui_->m_list, ansi_),
      import_folder_(WindowSettings().ImportFolder()) {
    SetUpFrame();
    SkinData1 = new SkinData(this, QStringLiteral(":/skin/quorvex.qss"));
    SkinData1->setObjectName(QStringLiteral("SkinData1"));
    SetUpList();
    SetUpKeys();
    SetUpMatchOptions();
    // Edit1, Edit2 and ComboBox1 carry their preferred input method's name ("imeName").
    // Linux gives a program no way to switch the user's input method, so the name is kept
    // and nothing more is done with it.

    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(ui_->m_del, &QPushButton::clicked, this, &TForm1::m_delClick);
    connect(ui_->m_delall, &QPushButton::clicked, this, &TForm1::m_delallClick);

    FormCreate(arguments);
}

void TForm1::SetUpFrame() {
    // A fixed single border: system menu and minimise button, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    QIcon icon;
    for (int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/icons/quorvex-%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
    // The banner's browser control, which comes after the first paint, composes its page
    // through OpenGL. A window that starts out drawn in software is destroyed and created
    // anew when such a control arrives (the user sees it blink); a hidden OpenGL child
    // makes it an OpenGL window from the start. (The shared context exists exactly where
    // the platform draws with OpenGL.)
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        shared && shared->isValid()) {
        (new QOpenGLWidget(this))->hide();
    }
}

void TForm1::SetUpList() {
    new StatusColumnKeeper(*ui_->m_list, kPathColumnWidth, kStatusColumnWidth);
    ui_->m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->m_list, &QWidget::customContextMenuRequested, this, &TForm1::ShowRowMenu);
    ui_->m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The selected row stays highlighted when the list loses the focus.
    QPalette palette = ui_->m_list->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    ui_->m_list->setPalette(palette);
    // Files and folders dropped on the list are added as "导入" adds files; not during a
    // run, which reads the list.
    new FileDropTarget(
        *ui_->m_list->viewport(),
        [this](const std::vector<quorvex::RunFile>& files) { AddFiles(files); },
        [this] { return !running_; });
}

void TForm1::ShowRowMenu(const QPoint& position) {
    const int row = ui_->m_list->rowAt(position.y());
    if (row < 0 || running_) {
        return;
    }
    list_.Select(row);
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("预览更改")), &QAction::triggered, this,
            &TForm1::PreviewSelectedRow);
    QAction* restore = menu.addAction(QStringLiteral("从备份恢复"));
    restore->setEnabled(HasSomethingToRestore(list_.Path(row)));
    connect(restore, &QAction::triggered, this, &TForm1::RestoreSelectedRow);
    connect(menu.addAction(QStringLiteral("打开所在文件夹")), &QAction::triggered, this,
            &TForm1::OpenSelectedRowFolder);
    menu.exec(ui_->m_list->viewport()->mapToGlobal(position));
}

void TForm1::SetUpKeys() {
    // Delete on the list does what "删除" does. (Tab leaves the list and Enter presses a
    // focused button by the stored layout's settings.)
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), ui_->m_list);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &TForm1::m_delClick);
}

void TForm1::SetUpMatchOptions() {
    const WindowSettings remembered;
    match_options_ = new MatchOptionActions(*this, remembered.Match(), remembered.Run());
    match_options_->AddToContextMenu(*ui_->Edit1);
    match_options_->AddToContextMenu(*ui_->Edit2);
    match_options_->ShowIn(*ui_->Edit1);
    connect(match_options_, &MatchOptionActions::changed, this,
            [](const quorvex::MatchOptions& options) { WindowSettings().SetMatch(options); });
    connect(match_options_, &MatchOptionActions::choicesChanged, this,
            [](const RunChoices& choices) { WindowSettings().SetRun(choices); });
    connect(match_options_, &MatchOptionActions::resetRequested, this, [this] {
        match_options_->SetDefaults();
        import_folder_.clear();
        WindowSettings().Clear();
    });
}

std::unique_ptr<ImportDialog> TForm1::CreateOpenDialog1() {
    auto dialog = std::make_unique<ImportDialog>(this, ansi_, import_folder_);
    dialog->setObjectName(QStringLiteral("OpenDialog1"));
    dialog->setWindowTitle(QStringLiteral("导入TXT文件"));
    return dialog;
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(const std::vector<std::string>& arguments) {
    PlaceWindow();
    for (const std::string& path : arguments) {
        AddFile(path);
    }
    ui_->Button1->setFocus();
}

void TForm1::PlaceWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QSize outer = frameGeometry().size();
    move(PlacedFrameTopLeft(outer, screen->geometry(), screen->availableGeometry()));
    placed_frame_ = outer;
}

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Bringing up the browser engine takes longer than the whole window; the strip starts
    // right after the window's first paint so that the window never waits for it.
    if (event->type() == QEvent::Paint && !banner_scheduled_) {
        banner_scheduled_ = true;
        QTimer::singleShot(0, this, &TForm1::StartBanner);
    }
    return handled;
}

void TForm1::StartBanner() {
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(kBannerLeft, kBannerShownTop, kBannerWidth, kBannerHeight);
    WebBrowser1->setFocusPolicy(Qt::StrongFocus);
    // The strip shows its maker's page and nothing else: no browser menu, no dropped files.
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    new DropRefuser(*WebBrowser1);
    WebBrowser1->move(WebBrowser1->x(), kBannerHiddenTop);
    UpdateBannerTabStop();
    WebBrowser1->show();
    // Created after the view, the profile is destroyed after the view and its page.
    WebBrowser1->setPage(new BannerPage(new QWebEngineProfile(this), banner_address_, WebBrowser1));
    // Only a page that loaded completely is a completed document; a failed navigation
    // leaves the strip out of view.
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this](bool loaded) {
        if (loaded) {
            WebBrowser1DocumentComplete();
        }
    });
    WebBrowser1->load(banner_address_);
    RestoreTabOrder();
}

void TForm1::RestoreTabOrder() {
    // The strip is tab stop 5, between the list and the export format. The view takes a
    // child of its own for the page, which moves it to the end of the focus chain, so the
    // whole order is laid again.
    QWidget* const order[] = {ui_->Button1, ui_->m_delall,  ui_->m_del, ui_->Button6, ui_->m_list,
                              WebBrowser1,  ui_->ComboBox1, ui_->Edit1, ui_->Edit2};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void TForm1::WebBrowser1DocumentComplete() {
    if (WebBrowser1->y() < kBannerShownThreshold) {
        WebBrowser1->move(WebBrowser1->x(), kBannerShownTop);
    }
    UpdateBannerTabStop();
}

void TForm1::UpdateBannerTabStop() {
    // Out of view, the strip would take the focus invisibly; a disabled widget is no tab stop
    // and keeps its place in the tab order for when it comes into view.
    WebBrowser1->setEnabled(rect().intersects(WebBrowser1->geometry()));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The export list opens as wide as its longest entry ("全部导出UTF-8（带BOM）"), in the
    // font the skin gives it, though the closed list keeps the layout's width.
    QAbstractItemView& formats = *ui_->ComboBox1->view();
    formats.setMinimumWidth(formats.sizeHintForColumn(0) + 2 * formats.frameWidth());
    // The window manager's frame is known only once the window is shown.
    QTimer::singleShot(0, this, [this] {
        if (frameGeometry().size() != placed_frame_) {
            PlaceWindow();
        }
    });
}

// Closing during a run asks whether to stop it; the window closes once the run has
// stopped at the file it was converting, which is left as it was.
void TForm1::closeEvent(QCloseEvent* event) {
    if (aside_stop_ != nullptr) {
        event->ignore();
        close_after_run_ = true;
        aside_stop_->store(true);
        return;
    }
    if (running_) {
        event->ignore();
        AskToStopRun(AfterStop::kClose);
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::StopRun() {
    RequestStop(AfterStop::kClose);
}

void TForm1::AskToStopRun(AfterStop after) {
    if (run_ == nullptr || asking_to_stop_) {
        return;
    }
    QScopedValueRollback<bool> asking(asking_to_stop_, true);
    // The busy cursor is the window's; the question wants the ordinary one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool stop = AskYesNo(QStringLiteral("停止转换？"));
    QApplication::restoreOverrideCursor();
    if (stop) {
        RequestStop(after);
    }
}

void TForm1::CloseStopQuestion() {
    if (asking_to_stop_ && open_question_ != nullptr) {
        open_question_->reject();
    }
}

void TForm1::RequestStop(AfterStop after) {
    // The run's relay exists for as long as the window hears anything during a run.
    if (run_ == nullptr) {
        return;
    }
    close_after_run_ = close_after_run_ || after == AfterStop::kClose;
    run_->AskToStop();
    emit runStopRequested();
}

void TForm1::AddFile(const std::string& path) {
    list_.Add(path, kWaiting);
}

void TForm1::AddFiles(const std::vector<quorvex::RunFile>& files) {
    for (const quorvex::RunFile& file : files) {
        list_.Add(file.path, kWaiting, file.walked);
    }
}

void TForm1::Button1Click() {
    if (running_) {
        return;
    }
    QString message = kCompleted;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (list_.Count() < 1) {
        message = kNoFiles;
    } else {
        const std::optional<quorvex::ConversionSettings> settings = SettingsToRun();
        if (!settings) {
            return;
        }
        const std::optional<std::vector<quorvex::RunFile>> files = FilesToConvert();
        if (!files) {
            return;
        }
        try {
            const RunChoices choices = match_options_->Choices();
            const RunTally tally = ConvertAll(*files, *settings, choices);
            message = CompletionText(tally, choices);
            // The run went to its end, so the box is no error box; the warning icon says
            // that some files were not converted.
            icon = tally.failed > 0 ? QMessageBox::Warning : QMessageBox::NoIcon;
        } catch (const quorvex::EConversionStopped&) {
            message.clear();
        } catch (const std::exception& error) {
            close_after_run_ = false;
            ShowError(QString::fromUtf8(quorvex::ErrorBoxText(error.what())));
            return;
        }
        if (std::exchange(close_after_run_, false)) {
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
    }
    if (!message.isEmpty()) {
        ShowInformation(message, icon);
    }
}

// The settings of the controls with their patterns compiled, before any file is touched: a
// pattern that cannot be used is shown as the run's error, and nothing runs.
std::optional<quorvex::ConversionSettings> TForm1::SettingsToRun() {
    try {
        return quorvex::WithPatterns(
            ControlSettings(*ui_->Edit1, *ui_->Edit2, *ui_->ComboBox1, match_options_->Options()));
    } catch (const std::exception& error) {  // EPatternError, or memory running out
        ShowError(QString::fromUtf8(quorvex::ErrorBoxText(error.what())));
        return std::nullopt;
    }
}

// Rows an earlier run converted would get the replacement a second time: the user chooses
// whether they are converted again, left out, or nothing is done.
std::optional<std::vector<quorvex::RunFile>> TForm1::FilesToConvert() {
    std::vector<quorvex::RunFile> files = list_.Files();
    const auto converted = [this](const quorvex::RunFile& file) {
        // "OK（丢失 2 个字符）" is converted too.
        const QString status = list_.Status(static_cast<int>(file.listed));
        return status == kConverted || status.startsWith(kConverted + QStringLiteral("（"));
    };
    const auto count = std::count_if(files.begin(), files.end(), converted);
    if (count == 0) {
        return files;
    }
    QMessageBox question(
        QMessageBox::Question, QStringLiteral("转换替换"),
        QStringLiteral("已有 %1 个文件转换完成。是否再次转换这些文件？").arg(count),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    question.setDefaultButton(QMessageBox::No);
    FitMessageBox(question);
    switch (dialogs_.Exec(question)) {
        case QMessageBox::Yes:
            return files;
        case QMessageBox::No:
            std::erase_if(files, converted);
            return files;
        default:
            return std::nullopt;
    }
}

RunTally TForm1::ConvertAll(const std::vector<quorvex::RunFile>& files,
                            quorvex::ConversionSettings settings, const RunChoices& choices) {
    BusyCursor busy;
    QScopedValueRollback<bool> running(running_, true);
    emit runStarted();
    const auto finished = qScopeGuard([this] { emit runFinished(); });
    settings.strict = choices.strict;
    quorvex::FixedSteps steps(settings, ansi_);
    // A row that lost characters tells the first of them and its line.
    steps.locate_first_loss = true;
    RunView view(list_, choices.keep_going);
    RunRelay relay(view);
    std::exception_ptr failure;
    {
        QScopedValueRollback<RunRelay*> run(run_, &relay);
        RunInputGuard held_back(*this, [this] { AskToStopRun(AfterStop::kStayOpen); });
        failure = RunInBackground(
            [&] {
                // A run that ends on its own leaves nothing to stop: the question goes,
                // before the run's end is told.
                const auto ended = qScopeGuard([this] {
                    QMetaObject::invokeMethod(this, &TForm1::CloseStopQuestion,
                                              Qt::QueuedConnection);
                });
                quorvex::ConvertFiles(files, steps, relay, quorvex::DefaultThreads());
            },
            relay, [&view] { view.ShowCurrentRow(); });
    }
    if (!failure) {
        return view.Tally();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const quorvex::EConversionStopped&) {
        view.RestoreUnfinishedRow();
        throw;
    } catch (const std::exception& error) {
        view.MarkUnfinishedRowFailed(QString::fromUtf8(quorvex::ErrorBoxText(error.what())));
        throw;
    } catch (...) {
        view.RestoreUnfinishedRow();
        throw;
    }
}

void TForm1::Button6Click() {
    std::unique_ptr<ImportDialog> dialog = CreateOpenDialog1();
    QScopedValueRollback<ImportDialog*> open(OpenDialog1_, dialog.get());
    std::optional<std::vector<std::string>> chosen = dialogs_.ChooseFiles(*dialog);
    if (!chosen) {
        return;
    }
    import_folder_ = dialog->Folder();
    WindowSettings().SetImportFolder(import_folder_);
    // Chosen folders are walked as dropped ones are.
    AddFiles(FilesAt(std::move(*chosen)));
}

bool TForm1::RunOneAside(const std::function<void(const std::atomic<bool>& stop)>& work) {
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    {
        BusyCursor busy;
        QScopedValueRollback<bool> running(running_, true);
        QScopedValueRollback<std::atomic<bool>*> aside(aside_stop_, &stop);
        RunInputGuard held_back(*this, [&stop] { stop.store(true); });
        failure = RunAside([&] { work(stop); }, stop);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (close_after_run_) {
        QTimer::singleShot(0, this, &QWidget::close);
    }
    return !stop.load();
}

void TForm1::PreviewSelectedRow() {
    const int row = list_.Selected();
    if (row < 0 || running_) {
        return;
    }
    const std::string path = list_.Path(row);
    const std::optional<quorvex::ConversionSettings> settings = SettingsToRun();
    if (!settings) {
        return;
    }
    QString text;
    if (!RunOneAside([&](const std::atomic<bool>& stop) {
            text = PreviewText(path, *settings, ansi_, stop);
        })) {
        return;
    }
    ChangePreview preview(this, text);
    dialogs_.Show(preview);
}

namespace {

// Asked whether to stop while a restore waits for a file's lock.
class StopFlag final : public quorvex::RunObserver {
  public:
    explicit StopFlag(const std::atomic<bool>& stop) : stop_(stop) {}
    bool StopWanted() override { return stop_.load(); }

  private:
    const std::atomic<bool>& stop_;
};

}  // namespace

void TForm1::RestoreSelectedRow() {
    const int row = list_.Selected();
    if (row < 0 || running_) {
        return;
    }
    const std::string path = list_.Path(row);
    std::string failure;
    const bool ended = RunOneAside([&](const std::atomic<bool>& stop) {
        StopFlag observer(stop);
        try {
            quorvex::RestoreListed(std::span(&path, 1), quorvex::WalkOptions{}, observer);
        } catch (const quorvex::EConversionStopped&) {
        } catch (const std::exception& error) {
            failure = quorvex::ErrorBoxText(error.what());
        }
    });
    if (!ended) {
        return;  // the file and its backup stay as they were
    }
    if (failure.empty()) {
        list_.SetStatus(row, kRestored);
    } else {
        list_.SetStatus(row, kFailed, QString::fromUtf8(failure));
    }
}

void TForm1::OpenSelectedRowFolder() {
    const int row = list_.Selected();
    if (row < 0) {
        return;
    }
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(list_.Path(row))));
    const QString folder = file.absolutePath();
    // Without a file manager (no xdg-open, a bare desktop) nothing would happen at all.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        ShowError(QStringLiteral("无法打开文件夹 \"%1\"：没有可用的文件管理器").arg(folder));
    }
}

void TForm1::m_delClick() {
    const int selected = list_.Selected();
    if (selected < 0) {
        ShowInformation(kSelectToDelete);
        return;
    }
    list_.Remove(selected);
    // The row that followed takes the deleted one's place; after the last row, the new
    // last row is selected (none when the list is empty).
    list_.Select(selected == list_.Count() ? list_.Count() - 1 : selected);
}

void TForm1::m_delallClick() {
    if (AskYesNo(QStringLiteral("确定要清空列表？？"))) {
        list_.Clear();
    }
}

bool TForm1::AskYesNo(const QString& text) {
    QMessageBox question(QMessageBox::Question, QStringLiteral("转换替换"), text,
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::Yes);
    FitMessageBox(question);
    QScopedValueRollback<QMessageBox*> open(open_question_, &question);
    return dialogs_.Exec(question) == QMessageBox::Yes;
}

void TForm1::ShowInformation(const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    FitMessageBox(box);
    dialogs_.Exec(box);
}

void TForm1::ShowError(const QString& text) {
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), text,
                    QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    FitMessageBox(box);
    dialogs_.Exec(box);
}
