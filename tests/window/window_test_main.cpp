#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "qt_translation.h"
#include "runtime_folder.h"
#include "web_sandbox.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Whatever a test leaves in the configuration folder goes here, never to the user's.
    const QTemporaryDir config;
    if (!config.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ConfigureWebSandbox();
    // As the program does: Qt's runtime folder is a private one where none usable is set.
    const RuntimeFolder runtime_folder;
    QApplication app(argc, argv);
    // Qt's own texts in Chinese, as the window program has them.
    if (!InstallChineseQtTranslation(app)) {
        std::fputs("Qt's Chinese translation (qt6-translations-l10n) is missing\n", stderr);
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
