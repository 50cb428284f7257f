#include "text/export_content.h"

namespace quorvex {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

std::string TargetConverter(const std::string& source, ExportFormat format, const CodePage& ansi) {
    switch (format) {
        case ExportFormat::Keep:
            break;
        case ExportFormat::Ansi:
            return ansi.ConverterName();
        case ExportFormat::Utf8:
            return "UTF-8";
    }
    return source;
}

}  // namespace

ContentExporter::ContentExporter(EncodingKind kind, ExportFormat format, const CodePage& ansi) {
    const std::string source = ConverterNameFor(kind, ansi);
    const std::string target = TargetConverter(source, format, ansi);
    if (target != source) {
        converter_.emplace(ConverterBetween(source, target));
    } else if (kind == ekUtf16LE) {
        mark_ = kUtf16LeMark;
    }
}

void ContentExporter::Convert(std::string_view piece, bool last, std::string& out) {
    if (converter_) {
        converter_->Convert(piece, last, out);
    } else {
        out.append(piece);
    }
}

ConversionLosses ContentExporter::Losses() const {
    return converter_ ? converter_->losses() : ConversionLosses{};
}

OutputBytes ExportContent(std::string content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi) {
    ContentExporter exporter(kind, format, ansi);
    OutputBytes output{exporter.Mark(), {}, {}};
    exporter.Convert(content, true, output.body);
    output.losses = exporter.Losses();
    return output;
}

}  // namespace quorvex
