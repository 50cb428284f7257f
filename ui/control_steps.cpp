#include "control_steps.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

std::u16string Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

ControlSteps::ControlSteps(const quorvex::CodePage& ansi, const QLineEdit& find,
                           const QLineEdit& replacement, const QComboBox& format)
    : FileSteps(ansi), find_(find), replacement_(replacement), format_(format) {}

std::unique_ptr<quorvex::StreamReplacer> ControlSteps::ReplaceInContent(
    const quorvex::Encoding& encoding) {
    const quorvex::SearchTexts texts{Utf16(find_.text()), Utf16(replacement_.text())};
    return quorvex::ReplaceInContent(encoding, texts);
}

std::unique_ptr<quorvex::ExportedOutput> ControlSteps::WriteOutput(
    const std::string& path, const quorvex::SourceFile& source) {
    // The drop-down's items are in the order of the export formats.
    const auto format = static_cast<quorvex::ExportFormat>(format_.currentIndex());
    return quorvex::WriteOutput(path, source, format, Ansi());
}
