#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page shown in the web banner strip. The strip only ever shows its own page: a link
// that leaves it, or a page it asks to open in a new window, opens in the user's browser;
// any other address (typed, dropped, scripted) is refused.
class BannerPage : public QWebEnginePage {
    Q_OBJECT
  public:
    // A profile without a storage name keeps cookies and cache in memory only; it must
    // outlive the page.
    BannerPage(QWebEngineProfile* profile, QUrl home, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

  private:
    bool IsHome(const QUrl& url) const;

    QUrl home_;
};

// Where the strip's page is unless the window program is told another with --banner-url:
// the address set in the build.
QUrl BannerAddress();
