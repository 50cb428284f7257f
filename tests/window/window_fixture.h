#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "test_files.h"
#include "text/code_page.h"
#include "tform1.h"

// Points what the window remembers at a configuration folder of the test's own, for as long
// as it lives, so that no test sees another's options (or the user's).
class PrivateConfig {
  public:
    PrivateConfig() : previous_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder_.path().string()));
    }
    PrivateConfig(const PrivateConfig&) = delete;
    PrivateConfig& operator=(const PrivateConfig&) = delete;
    ~PrivateConfig() { qputenv("XDG_CONFIG_HOME", previous_); }

    const std::filesystem::path& Folder() const { return folder_.path(); }

  private:
    quorvex::testing::TempDir folder_;
    QByteArray previous_;
};

// A main window under test, with its dialogs answered by FakeDialogs. Its banner loads from
// a loopback port where nothing listens: nothing here reaches beyond the machine.
class Window : public ::testing::Test {
  protected:
    inline static const QUrl kUnreachableBanner{QStringLiteral("http://127.0.0.1:9/")};

    std::unique_ptr<TForm1> Open(const std::vector<std::string>& arguments = {}) {
        return std::make_unique<TForm1>(gbk_, dialogs_, arguments, kUnreachableBanner);
    }

    template <class T>
    static T* Find(TForm1& form, const char* name) {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static QStringList Statuses(TForm1& form) {
        QStringList statuses;
        for (int row = 0; row < form.Files().Count(); ++row) {
            statuses << form.Files().Status(row);
        }
        return statuses;
    }

    static void Click(TForm1& form, const char* button) {
        QTest::mouseClick(Find<QPushButton>(form, button), Qt::LeftButton);
    }

    PrivateConfig config_;
    const quorvex::CodePage gbk_ = quorvex::CodePage::Open("936");
    FakeDialogs dialogs_;
};
