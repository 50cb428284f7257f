// "打开所在文件夹" where the desktop has no way to open a folder: the error box says so,
// naming the folder, instead of nothing happening.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include "window_fixture.h"

namespace {

// Sets an environment variable for as long as it lives.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

class OpenFolder : public Window {};

TEST_F(OpenFolder, WithoutAFileManagerTheErrorBoxSaysSo) {
    // No program to open it with: an empty search path and no browser named. (The
    // offscreen platform the tests run on opens no addresses at all.)
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const ScopedVariable path("PATH", empty.path().toLocal8Bit());
    const ScopedVariable browser("BROWSER", "");
    const ScopedVariable default_browser("DEFAULT_BROWSER", "");
    auto form = Open({"/srv/数据/a.txt", "/srv/other/b.txt"});
    form->Files().Select(0);
    form->OpenSelectedRowFolder();

    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    const FakeDialogs::Box& box = dialogs_.boxes[0];
    EXPECT_EQ(box.text, QStringLiteral("无法打开文件夹 \"/srv/数据\"：没有可用的文件管理器"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("Quorvex"));
    EXPECT_EQ(box.button_texts, QStringList{QStringLiteral("OK")});
}

}  // namespace
