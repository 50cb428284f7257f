#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool Install(QCoreApplication& app, const QString& catalog) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(catalog, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace

bool InstallChineseQtTranslation(QCoreApplication& app) {
    // "qt_zh_CN" gathers the Qt modules' catalogs (qtbase_zh_CN and the others); the web
    // engine's catalog stands apart.
    const bool base = Install(app, QStringLiteral("qt_zh_CN"));
    Install(app, QStringLiteral("qtwebengine_zh_CN"));
    return base;
}
