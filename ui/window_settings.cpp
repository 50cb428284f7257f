#include "window_settings.h"

#include <QStandardPaths>

namespace {

const QString kRegex = QStringLiteral("match/regex");
// Stored as the window shows it: checked is the default, and means case matters.
const QString kCaseSensitive = QStringLiteral("match/case_sensitive");
const QString kWholeWord = QStringLiteral("match/whole_word");
const QString kStrict = QStringLiteral("run/strict");
const QString kKeepGoing = QStringLiteral("run/keep_going");
// Kept as bytes: a folder's name need not be UTF-8.
const QString kImportFolder = QStringLiteral("import/folder");

}  // namespace

WindowSettings::WindowSettings() : store_(FilePath(), QSettings::IniFormat) {}

// The file Qt's native format names for organisation and application "Quorvex", spelled
// out so that QSettings' once-per-process cache of the folder cannot keep a stale one.
QString WindowSettings::FilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvex/Quorvex.conf");
}

quorvex::MatchOptions WindowSettings::Match() const {
    quorvex::MatchOptions options;
    options.regex = store_.value(kRegex, false).toBool();
    options.ignore_case = !store_.value(kCaseSensitive, true).toBool();
    options.whole_word = store_.value(kWholeWord, false).toBool();
    return options;
}

void WindowSettings::SetMatch(const quorvex::MatchOptions& options) {
    store_.setValue(kRegex, options.regex);
    store_.setValue(kCaseSensitive, !options.ignore_case);
    store_.setValue(kWholeWord, options.whole_word);
    store_.sync();
}

RunChoices WindowSettings::Run() const {
    return {store_.value(kStrict, false).toBool(), store_.value(kKeepGoing, false).toBool()};
}

void WindowSettings::SetRun(const RunChoices& choices) {
    store_.setValue(kStrict, choices.strict);
    store_.setValue(kKeepGoing, choices.keep_going);
    store_.sync();
}

std::string WindowSettings::ImportFolder() const {
    return store_.value(kImportFolder).toByteArray().toStdString();
}

void WindowSettings::SetImportFolder(const std::string& folder) {
    store_.setValue(kImportFolder, QByteArray::fromStdString(folder));
    store_.sync();
}

void WindowSettings::Clear() {
    store_.clear();
    store_.sync();
}
