#include "file_conversion.h"

#include <algorithm>
#include <optional>

#include "stream_errors.h"

namespace quorvex {
namespace {

// A replacement longer than its search text makes the result grow; the pieces read shrink
// in proportion, so that what one piece turns into stays about a piece's size.
std::size_t PieceCapacity(std::size_t piece_size, const StreamReplacer& replacer) {
    constexpr std::size_t kSmallestPiece = 4096;
    return std::max(std::min(piece_size, kSmallestPiece), piece_size / replacer.MaxGrowth());
}

}  // namespace

ConversionSteps StepsFor(const ConversionSettings& settings, const CodePage& ansi) {
    ConversionSteps steps;
    steps.unmarked = settings.unmarked;
    steps.replace_in_content = [&settings, &ansi](EncodingKind kind) {
        return ReplaceInContent(kind, settings.texts, ansi);
    };
    steps.write_output = [&settings, &ansi](const std::string& path, const SourceFile& source) {
        return WriteOutput(path, source, settings.format, ansi);
    };
    return steps;
}

namespace {

// Feeds the content through the replacer piece by piece and hands each replaced piece to
// `take`, with `last` on the final one (so a small file is one step). False when the file,
// taken as UTF-8 on trust, turned out not to be UTF-8.
template <class Take>
bool PumpContent(SourceFile& source, StreamReplacer& replacer, std::size_t piece_size,
                 const FileProgress& progress, Take take) {
    const std::size_t capacity = PieceCapacity(piece_size, replacer);
    std::string piece;
    std::string replaced;
    for (bool more = source.Next(piece, capacity);; more = source.Next(piece, capacity)) {
        if (source.TrustBroken()) {
            return false;
        }
        if (more) {
            replacer.Feed(piece, replaced);
        }
        const bool last = !more || source.AtEnd();
        if (last) {
            replacer.Finish(replaced);
        }
        take(replaced, last);
        if (last) {
            return true;
        }
        if (progress && !progress(source.ContentRead(), source.ContentSize())) {
            throw EConversionStopped();
        }
    }
}

// Converts what `source` yields; nothing when the file, taken as UTF-8 on trust, turns out
// not to be UTF-8 (the new content is dropped then and the file is as it was).
std::optional<FileReport> ConvertSource(const std::string& path, SourceFile& source,
                                        const ConversionSteps& steps,
                                        const FileProgress& progress) {
    std::unique_ptr<StreamReplacer> replacer = steps.replace_in_content(source.kind);
    std::unique_ptr<ExportedOutput> output = steps.write_output(path, source);
    const bool complete =
        PumpContent(source, *replacer, steps.piece_size, progress,
                    [&output](std::string& replaced, bool last) { output->Take(replaced, last); });
    if (!complete) {
        return std::nullopt;
    }
    output->Finish();
    return FileReport{source.kind, source.has_mark, replacer->Count(), output->Losses()};
}

}  // namespace

// An unmarked file whose first piece is UTF-8 is converted as UTF-8 straight away rather
// than read through once more to be sure; should a later piece prove it is not, it is
// converted again from the start as ANSI text, which it then is.
FileReport ConvertFile(const std::string& path, const ConversionSteps& steps,
                       const FileProgress& progress) {
    // A stop asked for while another holds the file's lock ends the wait.
    const KeepWaiting keep_waiting = [&progress] { return !progress || progress(0, 0); };
    SourceFile source = ReadSourceFile(path, steps.unmarked, steps.piece_size,
                                       Recognition::FirstPiece, keep_waiting);
    if (std::optional<FileReport> report = ConvertSource(path, source, steps, progress)) {
        return *report;
    }
    // The same open file, so that it stays locked throughout.
    source.RestartAsAnsi();
    return *ConvertSource(path, source, steps, progress);
}

FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, const FileProgress& progress) {
    return ConvertFile(path, StepsFor(settings, ansi), progress);
}

FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi) {
    SourceFile source = ReadSourceFile(path, settings.unmarked);
    std::unique_ptr<StreamReplacer> replacer = ReplaceInContent(source.kind, settings.texts, ansi);
    ContentExporter exporter(source.kind, settings.format, ansi);
    std::string exported;
    PumpContent(source, *replacer, kPieceSize, {}, [&](std::string& replaced, bool last) {
        exported.clear();
        exporter.Convert(replaced, last, exported);
        replaced.clear();
    });
    return {source.kind, source.has_mark, replacer->Count(), exporter.Losses()};
}

}  // namespace quorvex
