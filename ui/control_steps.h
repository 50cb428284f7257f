#pragma once

#include <memory>
#include <string>

#include "run/file_steps.h"

class QComboBox;
class QLineEdit;

// The steps of a file as the window's controls say now: the search and replacement texts
// the edit boxes hold, the export format the drop-down shows. They are read afresh for
// every file, as the user may change them during a run.
class ControlSteps final : public quorvex::FileSteps {
  public:
    ControlSteps(const quorvex::CodePage& ansi, const QLineEdit& find, const QLineEdit& replacement,
                 const QComboBox& format);

    std::unique_ptr<quorvex::StreamReplacer> ReplaceInContent(
        const quorvex::Encoding& encoding) override;
    std::unique_ptr<quorvex::ExportedOutput> WriteOutput(
        const std::string& path, const quorvex::SourceFile& source) override;
    std::unique_ptr<quorvex::FileSteps> ForWorker() override;

  private:
    quorvex::ConversionSettings SettingsNow() const;

    const QLineEdit& find_;
    const QLineEdit& replacement_;
    const QComboBox& format_;
};
