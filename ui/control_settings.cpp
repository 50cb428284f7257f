#include "control_settings.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The explicit length keeps NUL characters inside the text.
std::u16string Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

quorvex::ConversionSettings ControlSettings(const QLineEdit& find, const QLineEdit& replacement,
                                            const QComboBox& format,
                                            const quorvex::MatchOptions& match) {
    quorvex::ConversionSettings settings;
    settings.texts = {{Utf16(find.text()), Utf16(replacement.text())}};
    // The drop-down's items are in the order of the export formats.
    settings.format = static_cast<quorvex::ExportFormat>(format.currentIndex());
    settings.match = match;
    return settings;
}
