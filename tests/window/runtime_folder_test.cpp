// The window program's runtime folder: the one set is kept only where Qt can use it without
// a word; otherwise a new one of the program's own is set, never a link or a folder someone
// else made or may enter, and removed with its content at the end.

#include "runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "test_files.h"

namespace {

using quorvex::testing::TempDir;
using quorvex::testing::WriteFileBytes;

// What Qt writes to its message handler meanwhile.
class QtMessages {
  public:
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::Keep); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    static QStringList& Kept() {
        static QStringList kept;
        return kept;
    }

  private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& message) {
        Kept() << message;
    }
    QtMessageHandler previous_;
};

// Sets XDG_RUNTIME_DIR (unset for nothing) for as long as it lives.
class RuntimeVariable {
  public:
    explicit RuntimeVariable(const std::optional<std::string>& value) {
        if (const char* now = std::getenv(kName)) {
            previous_ = now;
        }
        Set(value);
    }
    ~RuntimeVariable() { Set(previous_); }

  private:
    static constexpr const char* kName = "XDG_RUNTIME_DIR";
    static void Set(const std::optional<std::string>& value) {
        value ? ::setenv(kName, value->c_str(), 1) : ::unsetenv(kName);
    }
    std::optional<std::string> previous_;
};

std::optional<std::string> Variable() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string Folder(const TempDir& dir, const char* name, mode_t mode) {
    const std::string path = dir.File(name);
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), mode);
    return path;
}

struct SetCase {
    const char* name;
    // XDG_RUNTIME_DIR as set before the program starts, made in `dir`; nothing: unset.
    std::function<std::optional<std::string>(const TempDir& dir)> make;
    bool kept;
};

void PrintTo(const SetCase& set, std::ostream* out) {
    *out << set.name;
}

const SetCase kSets[] = {
    {"Unset", [](const TempDir&) { return std::nullopt; }, false},
    {"Empty", [](const TempDir&) { return std::string(); }, false},
    {"Relative", [](const TempDir&) { return std::string("run"); }, false},
    {"OurOwnAndOwnerOnly", [](const TempDir& dir) { return Folder(dir, "run", 0700); }, true},
    {"OpenToOthers", [](const TempDir& dir) { return Folder(dir, "run", 0755); }, false},
    {"ALinkToAFolderOfOurs",
     [](const TempDir& dir) {
         std::filesystem::create_directory_symlink(Folder(dir, "target", 0700), dir.File("link"));
         return dir.File("link");
     },
     false},
    {"AFile",
     [](const TempDir& dir) {
         WriteFileBytes(dir.File("file"), "");
         return dir.File("file");
     },
     false},
    {"SomeoneElses",
     [](const TempDir& dir) -> std::optional<std::string> {
         const std::string path = Folder(dir, "theirs", 0700);
         if (::chown(path.c_str(), 65534, 65534) != 0) {
             return std::nullopt;  // not root: no folder of someone else's to make
         }
         return path;
     },
     false},
};

class RuntimeFolderSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(RuntimeFolderSet, QtGetsAUsableFolderOfOurOwn) {
    const SetCase& set = GetParam();
    TempDir dir;
    const std::optional<std::string> given = set.make(dir);
    if (std::string(set.name) == "SomeoneElses" && !given) {
        GTEST_SKIP() << "only root can give a folder to someone else";
    }
    const RuntimeVariable variable(given);
    std::optional<std::string> made;
    {
        const RuntimeFolder folder;
        made = folder.Made();
        const QtMessages messages;
        QtMessages::Kept().clear();
        const QString used = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        EXPECT_TRUE(QtMessages::Kept().isEmpty()) << QtMessages::Kept().join('\n').toStdString();
        if (set.kept) {
            EXPECT_FALSE(made);
            EXPECT_EQ(Variable(), given);
            EXPECT_EQ(used.toStdString(), *given);
            return;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(Variable(), made);
        EXPECT_EQ(used.toStdString(), *made);
        EXPECT_TRUE(UsableRuntimeFolder(made->c_str()));
        const std::string uid = std::to_string(::geteuid());
        EXPECT_EQ(std::filesystem::path(*made).filename().string().rfind(
                      "quorvex-runtime-" + uid + "-", 0),
                  0u)
            << *made;
        // What the session leaves there goes with it, links as links.
        WriteFileBytes(*made + "/lock", "");
        std::filesystem::create_directory_symlink(dir.path(), *made + "/elsewhere");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(*made)));
    EXPECT_TRUE(std::filesystem::exists(dir.path())) << "a link inside was followed";
    EXPECT_EQ(Variable(), given);
}

INSTANTIATE_TEST_SUITE_P(XdgRuntimeDir, RuntimeFolderSet, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<SetCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
