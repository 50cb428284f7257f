#include "run/file_conversion.h"

#include <functional>
#include <optional>
#include <string>

#include "base/stream_errors.h"

namespace quorvex {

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

// A stop asked for while another holds the file's lock ends the wait.
KeepWaiting KeepWaitingFor(const FileProgress& progress) {
    return [&progress] { return !progress || progress(0, 0); };
}

// Hands replaced content on; `last` with the final chunk of the file only.
using TakeReplaced = std::function<void(std::string& replaced, bool last)>;

// Feeds the content through the replacer piece by piece and hands the result to `take` in
// chunks of at most `chunk_size` bytes (so a small file is one step); without `take` the
// occurrences are only counted and no result is built. A piece whose result takes many
// chunks takes long too, so a stop is looked for after every chunk as well. False when the
// file, taken as UTF-8 on trust, turned out not to be UTF-8.
bool PumpContent(SourceFile& source, StreamReplacer& replacer, std::size_t piece_size,
                 std::size_t chunk_size, const FileProgress& progress, const TakeReplaced& take) {
    const auto stop_if_asked = [&] {
        if (progress && !progress(source.ContentRead(), source.ContentSize())) {
            throw EConversionStopped();
        }
    };
    std::string piece;
    std::string replaced;
    ReplacedOutput out = take ? ReplacedOutput(replaced, chunk_size,
                                               [&](std::string& chunk) {
                                                   take(chunk, false);
                                                   stop_if_asked();
                                               })
                              : ReplacedOutput::Discarding();
    for (bool more = source.Next(piece, piece_size);; more = source.Next(piece, piece_size)) {
        if (source.TrustBroken()) {
            return false;
        }
        if (more) {
            replacer.Feed(piece, out);
        }
        const bool last = !more || source.AtEnd();
        if (last) {
            replacer.Finish(out);
        }
        if (take) {
            take(replaced, last);
        }
        if (last) {
            return true;
        }
        stop_if_asked();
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
        PumpContent(source, *replacer, steps.piece_size, steps.replaced_chunk_size, progress,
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
    SourceFile source = ReadSourceFile(path, steps.unmarked, steps.piece_size,
                                       Recognition::FirstPiece, KeepWaitingFor(progress));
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
                       const CodePage& ansi, const FileProgress& progress) {
    SourceFile source = ReadSourceFile(path, settings.unmarked, kPieceSize, Recognition::WholeFile,
                                       KeepWaitingFor(progress));
    std::unique_ptr<StreamReplacer> replacer = ReplaceInContent(source.kind, settings.texts, ansi);
    ContentExporter exporter(source.kind, settings.format, ansi);
    // Bytes kept as they are lose nothing: then only the occurrences need counting.
    TakeReplaced take;
    std::string exported;
    if (!exporter.KeepsBytes()) {
        take = [&](std::string& replaced, bool last) {
            exported.clear();
            exporter.Convert(replaced, last, exported);
            replaced.clear();
        };
    }
    PumpContent(source, *replacer, kPieceSize, kReplacedChunkSize, progress, take);
    return {source.kind, source.has_mark, replacer->Count(), exporter.Losses()};
}

}  // namespace quorvex
