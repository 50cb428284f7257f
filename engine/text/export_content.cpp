/*
 * Turns content into its export encoding piece by piece and can find the output line of the first
 * lossy character. The constructor creates a converter only when source and target bytes differ;
 * without one, pieces are appended unchanged and no loss is reported. The mark is chosen
 * separately, and ConvertInto does not append it. LocateFirstLoss has to come before the first
 * Convert, because output_size_ grows only while locating.
 */
#include "text/export_content.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

}  // namespace

ContentExporter::ContentExporter(const Encoding& source, const Encoding& target, bool mark) {
    if (!source.SameBytesAs(target)) {
        converter_.emplace(source, target);
    }
    if (target.kind == ekUtf16LE) {
        mark_ = kUtf16LeMark;
        utf16_ = true;
    } else if (target.kind == ekUtf16BE) {
        mark_ = kUtf16BeMark;
    } else if (mark && target.BytesForm() == Encoding::Form::Utf8) {
        mark_ = kUtf8Mark;
    }
}

ContentExporter::ContentExporter(const Encoding& source, ExportFormat format, const CodePage& ansi)
    : ContentExporter(source, ExportEncoding(source, format, ansi),
                      ExportWritesMark(ExportEncoding(source, format, ansi), format)) {}

void ContentExporter::Convert(std::string_view piece, bool last, std::string& out) {
    ConvertInto(piece, last, out);
}

void ContentExporter::Convert(std::string_view piece, bool last, ByteBuffer& out) {
    ConvertInto(piece, last, out);
}

template <class Out>
void ContentExporter::ConvertInto(std::string_view piece, bool last, Out& out) {
    if (!converter_) {
        out.append(piece);
        return;
    }
    // The caller's buffer may already hold data, so only bytes from here on are counted.
    const std::size_t start = out.size();
    converter_->Convert(piece, last, out);
    if (locating_ && !line_) {
        CountLines(std::string_view(out.data(), out.size()).substr(start));
    }
}

// A line break is the byte 0x0A in every one-byte output encoding (it is never the trail
// byte of a double-byte character), so lines are counted in the bytes as they are; in
// UTF-16LE it is the unit 0A 00, which the converter writes whole.
void ContentExporter::CountLines(std::string_view output) {
    const std::optional<FirstLoss>& loss = converter_->first_loss();
    // With 100 bytes counted, a loss at offset 130 and 50 new bytes, only the first 30 are
    // searched.
    if (loss && loss->offset < output_size_ + output.size()) {
        output = output.substr(0, static_cast<std::size_t>(loss->offset - output_size_));
    }
    if (utf16_) {
        // Stepping by whole units matters: U+0A05 U+4E00 is 05 0A 00 4E, whose middle bytes only
        // look like a line break.
        for (std::size_t at = 0; at + 1 < output.size(); at += 2) {
            lines_before_ += output[at] == '\n' && output[at + 1] == 0 ? 1 : 0;
        }
    } else {
        lines_before_ += static_cast<std::uint64_t>(std::count(output.begin(), output.end(), '\n'));
    }
    output_size_ += output.size();
    if (loss) {
        line_ = lines_before_ + 1;
    }
}

std::optional<ContentExporter::LossPlace> ContentExporter::FirstLossPlace() const {
    if (!line_) {
        return std::nullopt;
    }
    // line_ is set only after a conversion met a loss, so both dereferences hold.
    return LossPlace{*converter_->first_loss(), *line_};
}

ConversionLosses ContentExporter::Losses() const {
    return converter_ ? converter_->losses() : ConversionLosses{};
}

}  // namespace quorvex
