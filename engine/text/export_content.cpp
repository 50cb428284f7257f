#include "text/export_content.h"

namespace quorvex {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

}  // namespace

ContentExporter::ContentExporter(const Encoding& source, const Encoding& target) {
    if (!source.SameBytesAs(target)) {
        converter_.emplace(source, target);
    } else if (source.kind == ekUtf16LE) {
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

}  // namespace quorvex
