#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// The page shown in the web banner strip. Pages the user opens from it open in the strip
// itself, never in new windows.
class BannerPage : public QWebEnginePage {
    Q_OBJECT
  public:
    // A profile without a storage name keeps cookies and cache in memory only; it must
    // outlive the page.
    BannerPage(QWebEngineProfile* profile, QObject* parent);

  protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// Where the strip's page is: the address set in the build, which the test scripts may
// replace through QUORVEX_TEST_BANNER_URL.
QUrl BannerAddress();
