// quorvex: the window program.

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMessageBox>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "code_page.h"
#include "dialog_runner.h"
#include "event_gap_probe.h"
#include "first_paint_probe.h"
#include "qt_translation.h"
#include "stop_signals.h"
#include "stream_errors.h"
#include "tform1.h"
#include "web_sandbox.h"

namespace {

// The window is laid out for Tahoma; Wine's fonts package carries one. Where it is missing,
// fontconfig stands in the system's sans font.
void RegisterTahoma() {
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

// The shell has split the command line already: each non-empty argument is a path, kept
// as the bytes it was given as.
std::vector<std::string> FileArguments(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '\0') {
            files.emplace_back(argv[i]);
        }
    }
    return files;
}

// A stop signal stops a run as a "Yes" to "停止转换？" does, without the question, and the
// program then ends with 128 + the signal's number; at once when no run is going. A run
// lets the window's events through between its pieces, so the pipe is heard during one.
void StopOnSignals(TForm1& form) {
    const int pipe = quorvex::CatchStopSignalsThroughPipe();
    if (pipe < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        notifier->setEnabled(false);
        form.StopRun();
        // Every event loop ends, those of a question or message box too; the application's
        // own returns as soon as the run has stopped and handed control back to it.
        QApplication::exit(quorvex::StopSignalExitCode(quorvex::CaughtStopSignal()));
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A file grown past the size limit would otherwise end the program without a word;
    // ignored, the write fails and the error box names the file.
    std::signal(SIGXFSZ, SIG_IGN);
    QElapsedTimer since_start;
    since_start.start();
    // The system's reasons in error messages ("No such file or directory") follow the
    // user's language for messages, as the platform's own messages do.
    std::setlocale(LC_MESSAGES, "");
    ConfigureWebSandbox();
    // QApplication takes its own options (-platform, -style, ...) out of argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(TForm1::kApplicationTitle));
    InstallChineseQtTranslation(app);
    RegisterTahoma();

    std::optional<quorvex::CodePage> ansi;
    try {
        ansi = quorvex::CodePage::FromEnvironment();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromUtf8(TForm1::kApplicationTitle),
                              QString::fromUtf8(quorvex::ErrorBoxText(error.what())));
        return 1;
    }

    DialogRunner dialogs;
    TForm1 form(*ansi, dialogs, FileArguments(argc, argv));
    QApplication::setWindowIcon(form.windowIcon());
    StopOnSignals(form);
    new FirstPaintProbe(&form, since_start);
    new EventGapProbe(&form);
    form.show();
    const int exit_code = app.exec();
    // Started from a terminal or a service, the program says why it ended without the
    // user's word, as quorvex-cli does.
    if (const int signal = quorvex::CaughtStopSignal(); signal != 0) {
        std::fprintf(stderr, "quorvex: stopped by %s\n", quorvex::StopSignalName(signal));
    }
    return exit_code;
}
