#include "banner_page.h"

#include <QUrl>

BannerPage::BannerPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

QWebEnginePage* BannerPage::createWindow(WebWindowType) {
    return this;
}

QUrl BannerAddress() {
    const QByteArray for_tests = qgetenv("QUORVEX_TEST_BANNER_URL");
    return QUrl(QString::fromUtf8(for_tests.isEmpty() ? QUORVEX_BANNER_URL : for_tests));
}
