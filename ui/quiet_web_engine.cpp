#include "quiet_web_engine.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace {

constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

}  // namespace

bool QuietWebEngineUnlessDebugging() {
    if (qEnvironmentVariable("QUORVEX_DEBUG") == QLatin1String("1")) {
        return false;
    }
    // "default.info" carries the engine's "Sandboxing disabled by user."; running as root,
    // the program says that itself, once. The program logs nothing of its own at that level.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "js=false\n"
                       "default.info=false"));
    QByteArray flags = qgetenv(kChromiumFlags);
    if (!flags.contains("--log-level")) {
        flags.append(flags.isEmpty() ? "" : " ").append("--log-level=3");
        qputenv(kChromiumFlags, flags);
    }
    return true;
}

bool IsWebEngineNoise(std::string_view line) {
    return line.starts_with("Fontconfig error: Cannot load default config file");
}
