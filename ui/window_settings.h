#pragma once

#include <QSettings>
#include <QString>
#include <string>

#include "run_choices.h"
#include "search/match_options.h"

// What the window remembers from one start to the next, kept in the user's configuration
// folder: $XDG_CONFIG_HOME/Quorvex/Quorvex.conf (~/.config without it). The folder is looked
// up whenever one is made, so a test that points XDG_CONFIG_HOME elsewhere gets a file of
// its own. Each value is written at once, so a start after a kill still finds it.
class WindowSettings {
  public:
    WindowSettings();

    static QString FilePath();

    // How the texts to find are matched; unknown or missing values are the defaults
    // (literal text, case-sensitive, anywhere in a word).
    quorvex::MatchOptions Match() const;
    void SetMatch(const quorvex::MatchOptions& options);
    // The run's options; unknown or missing values are off.
    RunChoices Run() const;
    void SetRun(const RunChoices& choices);

    // The folder "导入" last chose files in, as bytes; empty when none was kept.
    std::string ImportFolder() const;
    void SetImportFolder(const std::string& folder);

    // Forgets everything kept: the next start is a first start.
    void Clear();

  private:
    QSettings store_;
};
