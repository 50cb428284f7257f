/*
 * Turns path bytes into display text; the first decoder that fits exactly wins.
 */
#include "path_text.h"

#include "text/transcode.h"

namespace {

QString FromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

}  // namespace

QString PathText(std::string_view path, const quorvex::CodePage& ansi) {
    // UTF-8 is tried first because its strict form seldom fits other text by chance, while a
    // legacy code page may accept UTF-8 bytes as wrong characters.
    if (auto utf8 = quorvex::DecodeExactly(path, "UTF-8")) {
        return FromUtf16(*utf8);
    }
    if (auto decoded = quorvex::DecodeExactly(path, ansi.ConverterName())) {
        return FromUtf16(*decoded);
    }
    return QString::fromUtf8(path.data(), qsizetype(path.size()));
}
