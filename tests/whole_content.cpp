/*
 * Hands a stage a whole content in one call and gathers what it puts out, so that a test deals
 * with plain strings. The converter and the exporter are local to a call, and their losses are
 * read once the content has gone through. ReadAll instead drains a source piece by piece.
 */
#include "whole_content.h"

#include "replace_all.h"
#include "run/batch.h"
#include "text/export_content.h"

namespace quorvex::testing {

// For 1000 bytes, 1516 are reserved; `losses` may be null when the test does not ask for them.
std::string ConvertContent(std::string_view bytes, const Encoding& from, const Encoding& to,
                           ConversionLosses* losses, ChunkConverter::Kernel kernel) {
    ChunkConverter converter(from, to, kernel);
    std::string out;
    // Room for the usual growth (Chinese text: three bytes of UTF-8 for two of GBK), so that
    // the output is not copied as it grows.
    out.reserve(bytes.size() + bytes.size() / 2 + 16);
    converter.Convert(bytes, true, out);
    if (losses != nullptr) {
        *losses = converter.losses();
    }
    return out;
}

OutputBytes ExportContent(std::string_view content, EncodingKind kind, ExportFormat format,
                          const CodePage& ansi) {
    const Encoding source = Encoding::Of(kind, ansi);
    ContentExporter exporter(source, format, ansi);
    // The mark is only a view, so its bytes must outlive the local exporter.
    OutputBytes output{exporter.Mark(), {}, {}};
    exporter.Convert(content, true, output.body);
    output.losses = exporter.Losses();
    return output;
}

std::size_t ReplaceInContent(std::string& content, const Encoding& encoding,
                             const SearchPairs& pairs) {
    // The engine's function, not this one; its result is dereferenced at once, so it must not be
    // null.
    return ReplaceWhole(*quorvex::ReplaceInContent(encoding, pairs), content);
}

void ConvertAll(std::span<const std::string> paths, const ConversionSettings& settings,
                const CodePage& ansi, RunObserver& observer, unsigned threads) {
    FixedSteps steps(settings, ansi);
    ConvertListed(paths, WalkOptions{}, steps, observer, threads);
}

std::string ReadAll(SourceFile& source) {
    std::string content;
    ByteBuffer piece;
    while (source.Next(piece)) {
        content += piece.view();
    }
    return content;
}

}  // namespace quorvex::testing
