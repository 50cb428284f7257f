#include "banner_page.h"

#include <QDesktopServices>

namespace {

// Stands in for a window the banner asks to open: hands the first address it is sent to
// over to the user's browser and goes away.
class BrowserHandOff : public QWebEnginePage {
  public:
    BrowserHandOff(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
        // A new window starts out blank before it is sent anywhere.
        if (!main_frame || url.isEmpty() || url.scheme() == QStringLiteral("about")) {
            return true;
        }
        QDesktopServices::openUrl(url);
        deleteLater();
        return false;
    }
};

}  // namespace

BannerPage::BannerPage(QWebEngineProfile* profile, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), home_(std::move(home)) {}

bool BannerPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
    // Frames inside the page, and the server's redirects and reloads of it, are the page's
    // own business.
    if (!main_frame || type == NavigationTypeRedirect || type == NavigationTypeReload ||
        IsHome(url)) {
        return true;
    }
    if (type == NavigationTypeLinkClicked) {
        QDesktopServices::openUrl(url);
    }
    return false;
}

bool BannerPage::IsHome(const QUrl& url) const {
    return url.adjusted(QUrl::RemoveFragment) == home_.adjusted(QUrl::RemoveFragment);
}

QWebEnginePage* BannerPage::createWindow(WebWindowType) {
    return new BrowserHandOff(profile(), this);
}

QUrl BannerAddress() {
    return QUrl(QString::fromUtf8(QUORVEX_BANNER_URL));
}
