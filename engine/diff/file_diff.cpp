#include "diff/file_diff.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "base/shown_name.h"
#include "base/stream_errors.h"
#include "diff/hunk_finder.h"
#include "diff/parallel_hunks.h"
#include "diff/part_writer.h"
#include "diff/source_content.h"
#include "files/source_file.h"
#include "pump/pump.h"
#include "search/replace.h"

namespace quorvex {
namespace {

// How the diff's header names an encoding.
std::string EncodingName(const Encoding& encoding, bool has_mark) {
    switch (encoding.kind) {
        case ekUtf8:
            return has_mark ? "UTF-8 with BOM" : "UTF-8";
        case ekUtf16LE:
            return "UTF-16LE";
        case ekUtf16BE:
            return "UTF-16BE";
        case ekAnsi:
            break;
    }
    const std::string& label = encoding.page->Label();
    if (label == "code page 936") {
        return "GBK";
    }
    if (label == "code page 54936") {
        return "GB18030";
    }
    constexpr std::string_view kPrefix = "code page ";
    return label.starts_with(kPrefix) ? "CP" + label.substr(kPrefix.size()) : label;
}

// The first pass's: the lines the replaced content changes.
class HunkFinderSink final : public ContentSink {
  public:
    explicit HunkFinderSink(HunkFinder& finder) : finder_(finder) {}
    void Take(ByteBuffer& replaced, bool last) override { finder_.Take(replaced.view(), last); }
    std::vector<ReplacementMark>* Marks() override { return &finder_.Marks(); }

  private:
    HunkFinder& finder_;
};

// Writes the hunks of one file as its first pass finds them, each in parts cut where its
// lines allow: on the caller's thread, or for a large file on workers while the first pass
// goes on.
class HunkWriter {
  public:
    HunkWriter(SourceFile& source, const Encoding& target, const ConversionSettings& settings,
               const DiffOptions& options, const DiffSink& sink, RunObserver& observer,
               std::string file_header, bool on_workers)
        : on_workers_(on_workers),
          source_(source),
          options_(options),
          sink_(sink),
          observer_(observer),
          settings_{&source.encoding,
                    &target,
                    &settings,
                    options.style,
                    options.piece_size,
                    options.replaced_chunk_size,
                    std::move(file_header)},
          content_(source, options.piece_size) {}

    void Write(const PlannedHunk& hunk, std::optional<std::uint64_t> cut_off) {
        HunkPart part;
        part.first_of_file = !any_;
        part.first_of_hunk = true;
        part.old_first = hunk.old_first;
        part.old_lines = hunk.old_lines;
        part.new_first = hunk.new_first;
        part.new_lines = hunk.new_lines;
        part.begin = hunk.content_begin;
        part.loses = hunk.loses;
        any_ = true;
        for (std::size_t i = 0; i <= hunk.cuts.size(); ++i) {
            part.end = i < hunk.cuts.size() ? hunk.cuts[i] : hunk.content_end;
            // Past the cut-off nothing was replaced.
            part.past_cut_off = cut_off && *cut_off < part.begin;
            Show(part);
            part.first_of_file = false;
            part.first_of_hunk = false;
            part.begin = part.end;
        }
    }

    // Writes what the workers still hold.
    void Finish() {
        if (parallel_) {
            parallel_->Finish();
        }
    }

    bool Any() const { return any_; }
    std::uint64_t ReadAgain() const { return parallel_ ? parallel_->ReadAgain() : 0; }

  private:
    void Show(const HunkPart& part) {
        if (on_workers_ && !parallel_ && !here_) {
            StartWorkers();
        }
        if (parallel_) {
            parallel_->Add(part);
            return;
        }
        if (!here_) {
            here_ = std::make_unique<PartWriter>(settings_, sink_);
        }
        here_->Write(part, content_, [this] { StopIfAsked(); });
    }

    void StartWorkers() {
        try {
            parallel_ = std::make_unique<ParallelHunks>(
                settings_, ParallelSizes{options_.threads, options_.part_size, options_.piece_size},
                source_, sink_, [this] { StopIfAsked(); });
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): the hunks are shown here.
        }
    }

    void StopIfAsked() const {
        if (observer_.StopWanted()) {
            throw EConversionStopped();
        }
    }

    bool on_workers_;
    SourceFile& source_;
    const DiffOptions& options_;
    const DiffSink& sink_;
    RunObserver& observer_;
    PartSettings settings_;
    bool any_ = false;
    SourceContent content_;
    std::unique_ptr<PartWriter> here_;
    std::unique_ptr<ParallelHunks> parallel_;
};

}  // namespace

unsigned DiffThreads() {
    constexpr unsigned kMost = 8;
    // The cores this process may run on, which a container or taskset may make fewer than
    // the machine's.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0
                           ? CPU_COUNT(&cores)
                           : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(static_cast<unsigned>(std::max(usable, 1)), 1U, kMost);
}

// Two passes: the first finds which lines change without decoding anything, and as each
// hunk is complete the second reads its lines again and writes them (for a large file, on
// workers while the first goes on). A hunk's header counts
// its lines and comes first, and a hunk may be as long as the file: so it is known before
// a line of it is written, and nothing waits in memory or on disk.
FileReport DiffFile(const std::string& path, const ConversionSettings& settings,
                    const CodePage& ansi, const DiffOptions& options, const DiffSink& sink,
                    RunObserver& observer, std::size_t index) {
    return DiffFile(FileLocation::Resolve(path), settings, ansi, options, sink, observer, index);
}

FileReport DiffFile(FileLocation location, const ConversionSettings& settings, const CodePage& ansi,
                    const DiffOptions& options, const DiffSink& sink, RunObserver& observer,
                    std::size_t index) {
    const std::string path = location.Listed();
    const FileWatch watch{observer, index};
    SourceFile source = OpenSourceFile(std::move(location), watch.WhileLocked());
    // The workers read what they show from the file themselves, beside the first pass:
    // keeping a copy of what it read would cost the first pass more than it saves them.
    const bool on_workers = options.threads > 1 && source.ContentSize() >= options.parallel_from;
    source.KeepRecent(on_workers ? 0 : options.recent_content);
    RecogniseEncoding(source, ansi, settings.unmarked, options.piece_size, Recognition::WholeFile);
    const Encoding target = ExportEncoding(source.encoding, settings.format, ansi);
    const std::string old_name = EncodingName(source.encoding, source.has_mark);
    const bool new_mark = ExportWritesMark(target, settings.format);
    const std::string new_name = EncodingName(target, new_mark && target.kind == ekUtf8);
    HunkWriter writer(source, target, settings, options, sink, observer,
                      HunkPrinter::FileHeader(path, old_name, new_name, options.style), on_workers);
    std::unique_ptr<HunkFinder> finder;
    HunkPlanner planner([&](const PlannedHunk& hunk) { writer.Write(hunk, finder->CutOff()); },
                        on_workers ? options.part_size : 0);
    finder = std::make_unique<HunkFinder>(source.encoding, target, new_mark, planner);

    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(source.encoding, settings);
    HunkFinderSink first_pass(*finder);
    PumpContent(source, *replacer, {options.piece_size, options.replaced_chunk_size}, watch,
                &first_pass);
    writer.Finish();

    const ContentExporter& exporter = finder->Exporter();
    const bool marks_differ = source.has_mark != !exporter.Mark().empty();
    FileReport report{source.encoding.kind, source.has_mark, source.close_call, replacer->Count(),
                      exporter.Losses()};
    report.written = writer.Any() || finder->ExportChangesBytes() || marks_differ;
    report.read_again = source.ReadAgain() + writer.ReadAgain();
    if (!writer.Any() && report.written) {
        sink(ShownName(path) + ": " + old_name + " → " + new_name + ", text unchanged\n");
    }
    return report;
}

}  // namespace quorvex
