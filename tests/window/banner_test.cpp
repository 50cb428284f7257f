/*
 * Checks the web strip of the main window against a page server on the loopback: where it sits
 * before and after its page loads, where links and new windows end up, and that an address without
 * an answer leaves the window usable. OpenWithBannerAt has to come first, because it finds the
 * view that NextLoad and the position checks work on. Links that leave the page are caught by a
 * URL handler, so no real browser starts.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "fake_dialogs.h"
#include "loopback_page_server.h"
#include "test_files.h"
#include "tform1.h"

namespace {

using quorvex::testing::ReadFileBytes;
using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// An upper bound only: the waits end as soon as their condition holds, so a large value costs time
// only when a load hangs.
constexpr int kLoadTimeoutMs = 60000;

class Banner : public ::testing::Test {
  protected:
    // Sets view_ from inside the wait, as soon as the strip can be found by its object name. If it
    // never appears view_ stays null, which is why callers assert on it before use. The view
    // belongs to the returned window and must not be used after that window is gone.
    std::unique_ptr<TForm1> OpenWithBannerAt(const QUrl& address) {
        auto form = std::make_unique<TForm1>(gbk_, dialogs_, std::vector<std::string>{}, address);
        EXPECT_EQ(form->findChild<QWebEngineView*>(), nullptr) << "the strip waits for the window";
        form->show();
        // The strip starts right after the window's first paint.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            view_ = form->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
            return view_ != nullptr;
        }));
        return form;
    }

    // Waits for the next finished load and tells whether it succeeded.
    bool NextLoad() {
        // The spy sees only signals sent from here on, so call this right after starting a load,
        // before the event loop runs again.
        QSignalSpy finished(view_, &QWebEngineView::loadFinished);
        EXPECT_TRUE(finished.wait(kLoadTimeoutMs)) << "the page never finished loading";
        return !finished.isEmpty() && finished.takeFirst().at(0).toBool();
    }

    const quorvex::CodePage gbk_ = quorvex::CodePage::Open("936");
    FakeDialogs dialogs_;
    QWebEngineView* view_ = nullptr;
};

TEST_F(Banner, ComesIntoViewOnceItsPageHasLoaded) {
    LoopbackPageServer server("<html><body>Quorvex</body></html>");
    auto form = OpenWithBannerAt(server.Address());
    ASSERT_NE(view_, nullptr);
    // With y = -50 and a height of 14 the strip ends at -36, above the window's top edge.
    EXPECT_EQ(view_->geometry(), QRect(7, -50, 434, 14)) << "out of view while loading";

    ASSERT_TRUE(NextLoad());
    EXPECT_EQ(view_->geometry(), QRect(7, 299, 434, 14));
    EXPECT_GE(server.Requests(), 1);

    view_->reload();
    ASSERT_TRUE(NextLoad());
    EXPECT_EQ(view_->y(), 299) << "a later document leaves the strip where it is";

    // Only a strip above the threshold of 50 is brought down; one below it stays put.
    view_->move(7, 100);
    // 100 is not above the threshold, so this load must leave it alone, while the first load moved
    // the strip from -50 to 299.
    view_->reload();
    ASSERT_TRUE(NextLoad());
    EXPECT_EQ(view_->y(), 100);
}

// Stands in for the user's browser: records the addresses handed to it.
class Browser : public QObject {
    Q_OBJECT
  public:
    // The handler is registered for the whole process and calls the slot by its name, so renaming
    // Open breaks it. The destructor has to unregister it, or a later http address would go to a
    // destroyed object.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    QList<QUrl> opened;

  public slots:
    void Open(const QUrl& url) { opened << url; }
};

// Members are destroyed in reverse order, so the window goes before the server its page came from.
class BannerPageOnly : public Banner {
  protected:
    void ShowBanner() {
        form_ = OpenWithBannerAt(server_.Address());
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(NextLoad());
        // Counted once the strip is home, so that only windows opened by the test's own action
        // make a difference.
        windows_before_ = QApplication::topLevelWidgets().size();
    }

    // The strip still shows its page, never asked for `path` and opened no window.
    void ExpectStillHome(const QString& path) {
        // Widgets queued with deleteLater are destroyed first, so that they are not counted as
        // open windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view_->page()->url().path(), QStringLiteral("/"));
        EXPECT_FALSE(server_.RequestedPaths().contains(path)) << path.toStdString();
        QStringList windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            windows << widget->metaObject()->className();
        }
        EXPECT_EQ(windows.size(), windows_before_) << windows.join(' ').toStdString();
        EXPECT_EQ(view_->y(), 299);
    }

    LoopbackPageServer server_{
        "<html><body><a id=\"out\" href=\"/elsewhere\">Quorvex</a></body></html>"};
    std::unique_ptr<TForm1> form_;
    Browser browser_;
    qsizetype windows_before_ = 0;
};

TEST_F(BannerPageOnly, LinksLeavingThePageOpenInTheUsersBrowser) {
    ShowBanner();
    // The script runs asynchronously in the page, so the test waits for the address to reach the
    // handler.
    view_->page()->runJavaScript(QStringLiteral("document.getElementById('out').click();"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_.opened.isEmpty(); }, kLoadTimeoutMs));
    EXPECT_EQ(browser_.opened, QList<QUrl>{server_.Address(QStringLiteral("/elsewhere"))});
    ExpectStillHome(QStringLiteral("/elsewhere"));
}

TEST_F(BannerPageOnly, PagesAskingForANewWindowOpenInTheUsersBrowser) {
    ShowBanner();
    // Lets the script open a window without a user's click, so that the request is really made.
    view_->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    view_->page()->runJavaScript(QStringLiteral("window.open('/second', '_blank');"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_.opened.isEmpty(); }, kLoadTimeoutMs));
    EXPECT_EQ(browser_.opened, QList<QUrl>{server_.Address(QStringLiteral("/second"))});
    ExpectStillHome(QStringLiteral("/second"));
}

TEST_F(BannerPageOnly, AnyOtherAddressIsRefused) {
    ShowBanner();
    EXPECT_EQ(view_->contextMenuPolicy(), Qt::NoContextMenu) << "no browser menu";
    // As a typed address would be, or one dropped on the page.
    view_->load(server_.Address(QStringLiteral("/typed")));
    QSignalSpy finished(view_, &QWebEngineView::loadFinished);
    // Refusal need not send any signal, so the result is ignored; the wait just gives a wrongly
    // allowed load time to show.
    finished.wait(3000);
    EXPECT_TRUE(browser_.opened.isEmpty());
    ExpectStillHome(QStringLiteral("/typed"));
}

TEST_F(Banner, StaysOutOfViewWhenTheAddressDoesNotAnswer) {
    auto form = OpenWithBannerAt(LoopbackPageServer::UnusedAddress());
    ASSERT_NE(view_, nullptr);
    // The load has to finish and report failure; a signal that never comes is an error inside
    // NextLoad.
    EXPECT_FALSE(NextLoad());
    EXPECT_EQ(view_->y(), -50);

    // The rest of the window works as usual.
    TempDir dir;
    const std::string path = dir.File("a.txt");
    WriteFileBytes(path, "abc");
    form->AddFile(path);
    form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("b"));
    // Only the search text is filled in, so the match is deleted and "abc" becomes "ac".
    form->Button1Click();
    EXPECT_EQ(ReadFileBytes(path), "ac");
    EXPECT_EQ(form->Files().Status(0), QStringLiteral("OK"));
    EXPECT_EQ(view_->y(), -50);
}

}  // namespace

#include "banner_test.moc"
