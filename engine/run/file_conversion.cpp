#include "run/file_conversion.h"

#include <functional>
#include <optional>
#include <string>

#include "base/stream_errors.h"
#include "run/loss_refusal.h"
#include "text/utf8_validation.h"

namespace quorvex {

namespace {

// What the pump tells the observer and asks it, for one file.
struct FileWatch {
    RunObserver& observer;
    std::size_t index;

    // A stop asked for while another holds the file's lock ends the wait.
    KeepWaiting WhileLocked() const {
        return [this] { return !observer.StopWanted(); };
    }
    void Progress(const SourceFile& source) const {
        observer.FileProgress(index, source.ContentRead(), source.ContentSize());
        if (observer.StopWanted()) {
            throw EConversionStopped();
        }
    }
};

// Hands replaced content on, leaving the buffer empty; `last` with the final chunk of the
// file only.
using TakeReplaced = std::function<void(ByteBuffer& replaced, bool last)>;

// Feeds the content through the replacer piece by piece and hands the result to `take` in
// chunks of at most `chunk_size` bytes (so a small file is one step); without `take` the
// occurrences are only counted and no result is built. Each piece is replaced where it was
// read as far as it can be, and then handed on itself. A piece whose result takes many
// chunks takes long too, so a stop is looked for after every chunk as well. False when the
// file, taken as UTF-8 on trust, turned out not to be UTF-8.
bool PumpContent(SourceFile& source, ContentReplacer& replacer, std::size_t piece_size,
                 std::size_t chunk_size, const FileWatch& watch, const TakeReplaced& take) {
    const auto stop_if_asked = [&] { watch.Progress(source); };
    ByteBuffer piece;
    ByteBuffer replaced;
    ReplacedOutput out = take ? ReplacedOutput(replaced, chunk_size,
                                               [&](ByteBuffer& chunk) {
                                                   take(chunk, false);
                                                   stop_if_asked();
                                               })
                              : ReplacedOutput::Discarding();
    for (bool more = source.Next(piece, piece_size);; more = source.Next(piece, piece_size)) {
        if (source.TrustBroken()) {
            return false;
        }
        if (more) {
            out.WorkIn(piece);
            replacer.Feed(piece.view(), out);
        }
        const bool last = !more || source.AtEnd();
        if (last) {
            replacer.Finish(out);
        }
        if (take) {
            take(more ? out.TakeWorked() : replaced, last);
        }
        if (last) {
            return true;
        }
        stop_if_asked();
    }
}

// The new content, never named, is dropped with `output` as the refusal passes.
void RefuseLosses(const ExportedOutput& output, const SourceFile& source, const CodePage& ansi) {
    if (const std::optional<ContentExporter::LossPlace> first = output.FirstLossPlace()) {
        throw LossError(source.Location().Listed(),
                        LossRefusalReason(output.Losses(), *first, source.encoding, ansi));
    }
}

// Converts what `source` yields; nothing when the file, taken as UTF-8 on trust, turns out
// not to be UTF-8 (the new content is dropped then and the file is as it was).
std::optional<PreparedFile> ConvertSource(SourceFile& source, FileSteps& steps,
                                          const FileWatch& watch, Unchanged unchanged) {
    const std::string& path = source.Location().Listed();
    std::unique_ptr<ContentReplacer> replacer = steps.ReplaceInContent(source.encoding);
    std::unique_ptr<ExportedOutput> output = steps.WriteOutput(path, source);
    if (unchanged == Unchanged::Left) {
        output->CompareWithSource();
    }
    if (steps.strict) {
        output->LocateFirstLoss();
    }
    const bool complete =
        PumpContent(source, *replacer, steps.piece_size, steps.replaced_chunk_size, watch,
                    [&output](ByteBuffer& replaced, bool last) { output->Take(replaced, last); });
    if (!complete) {
        return std::nullopt;
    }
    if (steps.strict) {
        RefuseLosses(*output, source, steps.Ansi());
    }
    PreparedFile prepared{
        {source.encoding.kind, source.has_mark, replacer->Count(), output->Losses()}, nullptr};
    // The new content, never named, goes with `output` when nothing would change.
    prepared.report.written = !output->SameAsSource();
    if (prepared.report.written) {
        output->Complete();
        prepared.output = std::move(output);
    }
    return prepared;
}

}  // namespace

// An unmarked file whose first piece is UTF-8 is converted as UTF-8 straight away rather
// than read through once more to be sure; should a later piece prove it is not, it is
// converted again from the start as ANSI text, which it then is.
PreparedFile PrepareFile(SourceFile& source, FileSteps& steps, RunObserver& observer,
                         std::size_t index, Unchanged unchanged) {
    const FileWatch watch{observer, index};
    RecogniseEncoding(source, steps.Ansi(), steps.unmarked, steps.piece_size,
                      Recognition::FirstPiece);
    if (std::optional<PreparedFile> prepared = ConvertSource(source, steps, watch, unchanged)) {
        return std::move(*prepared);
    }
    // The same open file, so that it stays locked throughout.
    source.RestartAsAnsi();
    return std::move(*ConvertSource(source, steps, watch, unchanged));
}

void CommitFile(PreparedFile& prepared) {
    if (prepared.output) {
        prepared.output->Finish();
    }
}

FileReport ConvertFile(const std::string& path, FileSteps& steps, RunObserver& observer,
                       std::size_t index, Unchanged unchanged) {
    return ConvertFile(FileLocation::Resolve(path), steps, observer, index, unchanged);
}

FileReport ConvertFile(FileLocation location, FileSteps& steps, RunObserver& observer,
                       std::size_t index, Unchanged unchanged) {
    const FileWatch watch{observer, index};
    SourceFile source = OpenSourceFile(std::move(location), watch.WhileLocked());
    PreparedFile prepared = PrepareFile(source, steps, observer, index, unchanged);
    CommitFile(prepared);
    return prepared.report;
}

FileReport LeftAloneReport(std::string_view content, UnmarkedText unmarked) {
    FileReport report;
    report.written = false;
    const ByteOrderMark mark = ByteOrderMarkAt(content);
    if (mark.length > 0) {
        report.has_mark = true;
        report.kind = mark.kind;
        return report;
    }
    Utf8Validator utf8;
    if (unmarked == UnmarkedText::Detect && utf8.Feed(content) && utf8.Finish() &&
        utf8.SawNonAscii()) {
        report.kind = ekUtf8;
    }
    return report;
}

FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer, std::size_t index) {
    FixedSteps steps(settings, ansi);
    return ConvertFile(path, steps, observer, index);
}

FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer, std::size_t index) {
    return PreviewFile(FileLocation::Resolve(path), settings, ansi, observer, index);
}

FileReport PreviewFile(FileLocation location, const ConversionSettings& settings,
                       const CodePage& ansi, RunObserver& observer, std::size_t index) {
    const FileWatch watch{observer, index};
    SourceFile source = ReadSourceFile(std::move(location), ansi, settings.unmarked, kPieceSize,
                                       Recognition::WholeFile, watch.WhileLocked());
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(source.encoding, settings.texts);
    ContentExporter exporter(source.encoding, settings.format, ansi);
    // Bytes kept as they are lose nothing: then only the occurrences need counting.
    TakeReplaced take;
    std::string exported;
    if (!exporter.KeepsBytes()) {
        take = [&](ByteBuffer& replaced, bool last) {
            exported.clear();
            exporter.Convert(replaced.view(), last, exported);
            replaced.clear();
        };
    }
    PumpContent(source, *replacer, kPieceSize, kReplacedChunkSize, watch, take);
    return {source.encoding.kind, source.has_mark, replacer->Count(), exporter.Losses()};
}

}  // namespace quorvex
