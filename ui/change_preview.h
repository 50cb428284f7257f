#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <string>

#include "pump/file_steps.h"
#include "text/code_page.h"

class QPlainTextEdit;

// "预览更改": what converting one file with the window's texts and format would change, as
// a unified diff to read (removed lines red, added lines green); it changes nothing.
class ChangePreview : public QDialog {
  public:
    ChangePreview(QWidget* parent, const QString& text);

    QString Text() const;

  private:
    QPlainTextEdit* text_;
};

// The diff of the file at `path` for `settings`: its first kPreviewLimit bytes, a line that
// says the rest is left out, a line that says nothing would change, or why the file cannot
// be read. `stop`, once set, ends the work (a wait for the file's lock included).
QString PreviewText(const std::string& path, const quorvex::ConversionSettings& settings,
                    const quorvex::CodePage& ansi, const std::atomic<bool>& stop);
inline constexpr std::size_t kPreviewLimit = std::size_t{4} << 20;
