#include "pump/file_conversion.h"

#include <optional>
#include <string>

#include "base/stream_errors.h"
#include "pump/loss_refusal.h"
#include "pump/pump.h"
#include "text/encoding_recognition.h"

namespace quorvex {

namespace {

// The new content of the file, written as the replaced content comes.
class NewContentSink final : public ContentSink {
  public:
    explicit NewContentSink(ExportedOutput& output) : output_(output) {}
    void Take(ByteBuffer& replaced, bool last) override { output_.Take(replaced, last); }

  private:
    ExportedOutput& output_;
};

// A dry run's: the replaced content exported and dropped, to count what the export loses.
class ExportCountSink final : public ContentSink {
  public:
    explicit ExportCountSink(ContentExporter& exporter) : exporter_(exporter) {}
    void Take(ByteBuffer& replaced, bool last) override {
        exported_.clear();
        exporter_.Convert(replaced.view(), last, exported_);
    }

  private:
    ContentExporter& exporter_;
    std::string exported_;
};

PumpSizes SizesOf(const FileSteps& steps) {
    return {steps.piece_size, steps.replaced_chunk_size};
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
    if (steps.strict || steps.locate_first_loss) {
        output->LocateFirstLoss();
    }
    NewContentSink sink(*output);
    const bool complete = PumpContent(source, *replacer, SizesOf(steps), watch, &sink);
    if (!complete) {
        return std::nullopt;
    }
    if (steps.strict) {
        RefuseLosses(*output, source, steps.Ansi());
    }
    PreparedFile prepared{{source.encoding.kind, source.has_mark, source.close_call,
                           replacer->Count(), output->Losses(), output->FirstLossPlace()},
                          nullptr};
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

FileReport LeftAloneReport(std::string_view content, UnmarkedText unmarked, const CodePage& ansi) {
    const RecognisedContent recognised = RecogniseContent(content, unmarked, ansi);
    FileReport report;
    report.written = false;
    report.kind = recognised.kind;
    report.has_mark = recognised.mark_length > 0;
    report.close_call = recognised.close_call;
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
    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(source.encoding, settings);
    ContentExporter exporter(source.encoding, settings.format, ansi);
    // Bytes kept as they are lose nothing: then only the occurrences need counting.
    ExportCountSink counter(exporter);
    PumpContent(source, *replacer, {kPieceSize, kReplacedChunkSize}, watch,
                exporter.KeepsBytes() ? nullptr : &counter);
    return {source.encoding.kind, source.has_mark, source.close_call, replacer->Count(),
            exporter.Losses()};
}

}  // namespace quorvex
