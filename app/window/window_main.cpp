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
#include <string_view>
#include <vector>

#include "banner_page.h"
#include "base/stream_errors.h"
#include "common/stop_signals.h"
#include "dialog_runner.h"
#include "message_box_fit.h"
#include "qt_translation.h"
#include "quiet_web_engine.h"
#include "runtime_folder.h"
#include "stderr_filter.h"
#include "text/code_page.h"
#include "tform1.h"
#include "web_sandbox.h"
#ifdef QUORVEX_WINDOW_PROBES
#include "box_text_probe.h"
#include "event_gap_probe.h"
#include "first_paint_probe.h"
#include "stop_latency_probe.h"
#endif

namespace {

// The window is laid out for Tahoma; Wine's fonts package carries one. Where it is missing,
// fontconfig stands in the system's sans font.
void RegisterTahoma() {
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

struct WindowArguments {
    std::vector<std::string> files;
    QUrl banner_address = BannerAddress();
};

constexpr std::string_view kBannerUrlOption = "--banner-url";

// The shell has split the command line already: each non-empty argument is a path, kept
// as the bytes it was given as, except "--banner-url URL" (or "--banner-url=URL"), the
// page the banner strip shows in place of the one set in the build; after "--" every
// argument is a path.
WindowArguments ParseArguments(int argc, char** argv) {
    WindowArguments parsed;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.empty()) {
            continue;
        }
        if (!options_end && argument == "--") {
            options_end = true;
        } else if (!options_end && argument == kBannerUrlOption && i + 1 < argc) {
            parsed.banner_address = QUrl(QString::fromUtf8(argv[++i]));
        } else if (!options_end && argument.starts_with(std::string(kBannerUrlOption) + "=")) {
            parsed.banner_address =
                QUrl(QString::fromUtf8(argument.substr(kBannerUrlOption.size() + 1)));
        } else {
            parsed.files.emplace_back(argument);
        }
    }
    return parsed;
}

// A stop signal stops a run as a "Yes" to "停止转换？" does, without the question, and the
// program then ends with 128 + the signal's number; at once when no run is going. A run goes
// on a thread of its own, so the pipe is heard during one.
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
#ifdef QUORVEX_WINDOW_PROBES
    QElapsedTimer since_start;
    since_start.start();
#endif
    // The system's reasons in error messages ("No such file or directory") follow the
    // user's language for messages, as the platform's own messages do.
    std::setlocale(LC_MESSAGES, "");
    ConfigureWebSandbox();
    // Before Qt looks for it; removed after the application has ended.
    const RuntimeFolder runtime_folder;
    std::optional<StderrFilter> quiet;
    if (QuietWebEngineUnlessDebugging()) {
        quiet.emplace(IsWebEngineNoise);
    }
    // QApplication takes its own options (-platform, -style, ...) out of argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(TForm1::kApplicationTitle));
    InstallChineseQtTranslation(app);
    RegisterTahoma();

    std::optional<quorvex::CodePage> ansi;
    try {
        ansi = quorvex::CodePage::FromEnvironment();
    } catch (const std::exception& error) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TForm1::kApplicationTitle),
                        QString::fromUtf8(quorvex::ErrorBoxText(error.what())), QMessageBox::Ok);
        FitMessageBox(box);
        box.exec();
        return 1;
    }

    DialogRunner dialogs;
    const WindowArguments arguments = ParseArguments(argc, argv);
    TForm1 form(*ansi, dialogs, arguments.files, arguments.banner_address);
    QApplication::setWindowIcon(form.windowIcon());
    StopOnSignals(form);
#ifdef QUORVEX_WINDOW_PROBES
    // Only the benchmarks' build of the program carries its timing probes.
    new FirstPaintProbe(&form, since_start);
    new EventGapProbe(&form);
    new StopLatencyProbe(&form);
    new BoxTextProbe(&form);
#endif
    form.show();
    const int exit_code = app.exec();
    if (quiet) {
        quiet->End();
    }
    // Started from a terminal or a service, the program says why it ended without the
    // user's word, as quorvex-cli does.
    if (const int signal = quorvex::CaughtStopSignal(); signal != 0) {
        std::fprintf(stderr, "quorvex: stopped by %s\n", quorvex::StopSignalName(signal));
    }
    return exit_code;
}
