/*
 * Supplies the steps of a conversion from live controls: each step calls SettingsNow, so it uses
 * what the controls hold at that moment. ForWorker instead freezes one reading into FixedSteps,
 * which no longer touches the widgets.
 */
#include "control_steps.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

std::u16string Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

// The edit boxes and the drop-down are held by reference, so they must outlive this object.
ControlSteps::ControlSteps(const quorvex::CodePage& ansi, const QLineEdit& find,
                           const QLineEdit& replacement, const QComboBox& format)
    : FileSteps(ansi), find_(find), replacement_(replacement), format_(format) {}

quorvex::ConversionSettings ControlSteps::SettingsNow() const {
    quorvex::ConversionSettings settings;
    settings.texts = {Utf16(find_.text()), Utf16(replacement_.text())};
    // The drop-down's items are in the order of the export formats.
    settings.format = static_cast<quorvex::ExportFormat>(format_.currentIndex());
    settings.unmarked = unmarked;
    return settings;
}

std::unique_ptr<quorvex::StreamReplacer> ControlSteps::ReplaceInContent(
    const quorvex::Encoding& encoding) {
    return quorvex::ReplaceInContent(encoding, SettingsNow().texts);
}

std::unique_ptr<quorvex::ExportedOutput> ControlSteps::WriteOutput(
    const std::string& path, const quorvex::SourceFile& source) {
    return quorvex::WriteOutput(path, source, SettingsNow().format, Ansi());
}

// The controls belong to the window's thread: a worker gets what they say now.
std::unique_ptr<quorvex::FileSteps> ControlSteps::ForWorker() {
    auto fixed = std::make_unique<quorvex::FixedSteps>(SettingsNow(), Ansi());
    // The sizes are not part of the settings and have to be carried over separately, or the worker
    // would run with its own defaults.
    fixed->piece_size = piece_size;
    fixed->replaced_chunk_size = replaced_chunk_size;
    return fixed;
}
