/*
 * Recognises byte-order marks and answers what an Encoding means for the bytes of a text.
 * BytesForm reduces kind and page to a layout, and SameBytesAs builds on it to compare two
 * encodings. Label and IcuName turn to the page for ekAnsi alone, so an ekAnsi value must carry a
 * non-null page. For an export, ExportEncoding picks the target, which ExportWritesMark then takes
 * together with the same format.
 */
#include "text/encoding.h"

#include "text/code_page.h"

namespace quorvex {

ByteOrderMark ByteOrderMarkAt(std::string_view start) {
    if (start.size() < 2) {
        return {};
    }
    // The first two bytes as a little-endian word, swapped: the first byte * 256 + the second.
    std::uint16_t word = static_cast<std::uint16_t>(static_cast<unsigned char>(start[0]) |
                                                    static_cast<unsigned char>(start[1]) << 8);
    SwapBytes(word);
    switch (word) {
        case 0xFFFE:
            return {ekUtf16LE, 2};
        case 0xFEFF:
            return {ekUtf16BE, 2};
        case 0xEFBB:
            // EF BB alone, or with another third byte, counts as no mark.
            return start.size() >= 3 && start[2] == '\xBF' ? ByteOrderMark{ekUtf8, 3}
                                                           : ByteOrderMark{};
        default:
            return {};
    }
}

void SwapBytes(std::uint16_t& word) {
    // The shift works on a promoted int, so the cast must drop the bits above 16: 0xFEFF gives
    // 0xFEFFFE, then 0xFFFE.
    word = static_cast<std::uint16_t>(word << 8 | word >> 8);
}

std::string_view EncodingKindName(EncodingKind kind, bool has_mark) {
    switch (kind) {
        case ekAnsi:
            return "ansi";
        case ekUtf16LE:
            return "utf16le";
        case ekUtf16BE:
            return "utf16be";
        case ekUtf8:
            return has_mark ? "utf8-bom" : "utf8";
    }
    return "unknown";
}

Encoding Encoding::Of(EncodingKind kind, const CodePage& ansi) {
    return kind == ekAnsi ? Ansi(ansi) : Encoding{kind, nullptr};
}

Encoding::Form Encoding::BytesForm() const {
    switch (kind) {
        case ekAnsi:
            break;
        case ekUtf8:
            return Form::Utf8;
        case ekUtf16LE:
            return Form::Utf16LE;
        case ekUtf16BE:
            return Form::Utf16BE;
    }
    return page->IsUtf8() ? Form::Utf8 : Form::CodePage;
}

bool Encoding::SameBytesAs(const Encoding& other) const {
    const Form form = BytesForm();
    if (form != other.BytesForm()) {
        return false;
    }
    // Equal CodePage forms mean both kinds are ekAnsi, so both pages are set. Converter names are
    // compared, not page addresses, so two CodePage objects with one converter match.
    return form != Form::CodePage || page->ConverterName() == other.page->ConverterName();
}

std::string Encoding::Label() const {
    return kind == ekAnsi ? page->Label() : IcuName();
}

std::string Encoding::IcuName() const {
    switch (kind) {
        case ekAnsi:
            break;
        case ekUtf8:
            return "UTF-8";
        case ekUtf16LE:
            return "UTF-16LE";
        case ekUtf16BE:
            return "UTF-16BE";
    }
    return page->ConverterName();
}

Encoding ExportEncoding(const Encoding& source, ExportFormat format, const CodePage& ansi) {
    switch (format) {
        case ExportFormat::Keep:
            break;
        case ExportFormat::Ansi:
            return Encoding::Ansi(ansi);
        case ExportFormat::Utf8:
        // Both UTF-8 formats give the same Encoding; only the format passed to ExportWritesMark
        // tells them apart.
        case ExportFormat::Utf8Bom:
            return Encoding::Utf8();
        case ExportFormat::Utf16LE:
            return Encoding::Utf16LE();
        case ExportFormat::Gb18030:
            return Encoding::Ansi(CodePage::Gb18030());
    }
    return source;
}

bool ExportWritesMark(const Encoding& target, ExportFormat format) {
    return target.kind == ekUtf16LE || (format == ExportFormat::Utf8Bom && target.kind == ekUtf8);
}

}  // namespace quorvex
