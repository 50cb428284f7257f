#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "text/code_page.h"
#include "tform1.h"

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

    const quorvex::CodePage gbk_ = quorvex::CodePage::Open("936");
    FakeDialogs dialogs_;
};
