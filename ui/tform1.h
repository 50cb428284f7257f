#pragma once

#include <QMessageBox>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "file_list.h"
#include "pump/file_steps.h"
#include "run_choices.h"
#include "run_tally.h"
#include "text/code_page.h"

namespace Ui {
class TForm1;
}
class ImportDialog;
class MatchOptionActions;
class QMessageBox;
class QWebEngineView;
class RunRelay;
class SkinData;

// The main window: the file list, the search and replacement texts, the export format and
// the commands that import, delete, clear and convert.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // `arguments`: the command line's file paths, as bytes; `banner_address`: the page the
    // banner strip shows.
    TForm1(const quorvex::CodePage& ansi, DialogRunner& dialogs,
           const std::vector<std::string>& arguments, QUrl banner_address,
           QWidget* parent = nullptr);
    ~TForm1() override;

    void AddFile(const std::string& path);

    // The handlers, public so that the tests can call them as the buttons do.
    void Button1Click();
    void Button6Click();
    void m_delClick();
    void m_delallClick();
    void WebBrowser1DocumentComplete();
    // The list's context menu, on the selected row: "预览更改" shows what converting its file
    // with the texts and format now in the window would change; "从备份恢复" puts the file's
    // backup back (offered only where the file has one); "打开所在文件夹" shows its folder in
    // the user's file manager.
    void PreviewSelectedRow();
    void RestoreSelectedRow();
    // Runs one file's preview or restore aside, the window taking no input meanwhile; Esc
    // or closing the window ends it (closing then closes the window). False once ended so.
    bool RunOneAside(const std::function<void(const std::atomic<bool>& stop)>& work);
    void OpenSelectedRowFolder();

    // Stops a run at the file it is converting, as a "Yes" to "停止转换？" on closing does,
    // without asking: the file is left as it was and the window closes once the run has
    // stopped. Nothing happens when no run is going.
    void StopRun();

    FileList& Files() { return list_; }
    // The file dialog of "导入" while it is open; none otherwise, so that nothing is left to
    // look at the folder it showed while a later run writes there.
    ImportDialog* OpenDialog1() { return OpenDialog1_; }

    static constexpr const char* kApplicationTitle = "Quorvex";

  signals:
    // A conversion run begins, is asked to stop, and has ended (however it ended).
    void runStarted();
    void runStopRequested();
    void runFinished();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void SetUpFrame();
    void SetUpList();
    void SetUpKeys();
    void SetUpMatchOptions();
    void ShowRowMenu(const QPoint& position);
    std::unique_ptr<ImportDialog> CreateOpenDialog1();
    void FormCreate(const std::vector<std::string>& arguments);
    void PlaceWindow();
    void StartBanner();
    void RestoreTabOrder();
    void UpdateBannerTabStop();

    std::optional<quorvex::ConversionSettings> SettingsToRun();
    std::optional<std::vector<quorvex::RunFile>> FilesToConvert();
    // What the run came to; throws what ended it.
    RunTally ConvertAll(const std::vector<quorvex::RunFile>& files,
                        quorvex::ConversionSettings settings, const RunChoices& choices);
    enum class AfterStop { kStayOpen, kClose };
    void AskToStopRun(AfterStop after);
    void RequestStop(AfterStop after);
    // Called on the window's thread once a run's work has ended.
    void CloseStopQuestion();
    bool AskYesNo(const QString& text);
    void AddFiles(const std::vector<quorvex::RunFile>& files);

    void ShowInformation(const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon);
    void ShowError(const QString& text);

    std::unique_ptr<Ui::TForm1> ui_;
    const quorvex::CodePage& ansi_;
    DialogRunner& dialogs_;
    const QUrl banner_address_;
    FileList list_;
    SkinData* SkinData1 = nullptr;
    MatchOptionActions* match_options_ = nullptr;
    ImportDialog* OpenDialog1_ = nullptr;
    // Where "导入" last chose files, also at an earlier start; it starts there next time
    // (empty: the current folder).
    std::string import_folder_;
    QWebEngineView* WebBrowser1 = nullptr;
    bool banner_scheduled_ = false;
    QSize placed_frame_;
    bool running_ = false;
    // Of the run going on: where to ask it to stop, whether the question is open, and
    // whether the window closes once it has ended.
    RunRelay* run_ = nullptr;
    bool asking_to_stop_ = false;
    // The yes-or-no question open, if any.
    QMessageBox* open_question_ = nullptr;
    bool close_after_run_ = false;
    // Of a preview or restore going on aside (see RunAside): set to end it.
    std::atomic<bool>* aside_stop_ = nullptr;
};
