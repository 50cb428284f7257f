/*
 * Picks a source and a target converter by name, then either passes the content through or
 * converts it whole.
 */
#include "export_content.h"

#include "transcode.h"

namespace quorvex {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

}  // namespace

OutputBytes ExportContent(std::string content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi) {
    const std::string source = ConverterNameFor(kind, ansi);
    std::string target = source;
    switch (format) {
        case ExportFormat::Keep:
            break;
        case ExportFormat::Ansi:
            target = ansi.ConverterName();
            break;
        case ExportFormat::Utf8:
            target = "UTF-8";
            break;
    }
    // Equal names mean no conversion: the body is moved, not copied, and the losses stay zero.
    if (target == source) {
        bool keeps_mark = kind == ekUtf16LE;
        return {keeps_mark ? kUtf16LeMark : std::string_view{}, std::move(content), {}};
    }
    // The mark stays empty here, even when the source is UTF-16LE.
    OutputBytes out;
    out.body = ConvertContent(content, source, target, &out.losses);
    return out;
}

}  // namespace quorvex
