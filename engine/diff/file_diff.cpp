#include "diff/file_diff.h"

#include <memory>

#include "base/shown_name.h"
#include "base/stream_errors.h"
#include "diff/hunk_finder.h"
#include "diff/replaced_parts.h"
#include "diff/shown_texts.h"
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

// Writes the hunks of one file as its first pass finds them: each is read again from the
// file and replaced again from its first line, which no occurrence straddles (a line shown
// as the same is one no occurrence touched), so the second pass finds the occurrences the
// first one found there.
class HunkWriter {
  public:
    HunkWriter(SourceFile& source, const Encoding& target, const ConversionSettings& settings,
               const DiffOptions& options, const DiffSink& sink, RunObserver& observer,
               std::string file_header)
        : source_(source),
          target_(target),
          settings_(settings),
          options_(options),
          sink_(sink),
          observer_(observer),
          file_header_(std::move(file_header)) {}

    void Write(const PlannedHunk& hunk, std::optional<std::uint64_t> cut_off) {
        if (!any_) {
            any_ = true;
            sink_(file_header_);
        }
        sink_(HunkPrinter::HunkHeader(hunk.old_first, hunk.old_lines, hunk.new_first,
                                      hunk.new_lines, options_.style));
        // Made for the first hunk and reused: a file may have many.
        if (!printer_) {
            printer_ = std::make_unique<HunkPrinter>(options_.style, sink_);
            texts_ = std::make_unique<ShownTexts>(source_.encoding, target_, hunk.loses, *printer_);
        }
        HunkPrinter& printer = *printer_;
        ShownTexts& texts = *texts_;
        printer.Restart();
        texts.Restart(hunk.loses);
        // Past the cut-off nothing was replaced.
        const bool past_cut_off = cut_off && *cut_off < hunk.content_begin;
        ContentReplacer& replacer = past_cut_off ? Nothing() : All();
        if (past_cut_off || settings_.match.OnBytes()) {
            replacer.Restart();
        } else {
            replacer.RestartAfter(LeadIn(hunk.content_begin));
        }
        replaced_.clear();
        ReplacedOutput out(replaced_, options_.replaced_chunk_size,
                           [&texts](ByteBuffer& chunk) { texts.Take(chunk.view(), false); });
        out.NoteReplacementsIn(&texts.Marks());
        for (std::uint64_t at = hunk.content_begin; at < hunk.content_end;) {
            const auto size = static_cast<std::size_t>(
                std::min<std::uint64_t>(options_.piece_size, hunk.content_end - at));
            replacer.Feed(Read(at, size), out);
            out.HandOn();
            at += size;
            if (observer_.StopWanted()) {
                throw EConversionStopped();
            }
        }
        replacer.Finish(out);
        out.HandOn();
        texts.Take({}, true);
        printer.Finish();
    }

    bool Any() const { return any_; }

  private:
    // The content of the hunks: mostly what the first pass read last, which the file holds
    // for a while; else read again a piece at a time, and hunks come in order and are
    // mostly close together, so most of those need no read of their own.
    std::string_view Read(std::uint64_t at, std::size_t size) {
        if (source_.HoldsRecently(at, size)) {
            source_.ReadContentAt(at, size, window_);
            window_at_ = at;
        } else if (at < window_at_ || at + size > window_at_ + window_.size()) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(
                std::max(size, options_.piece_size), source_.ContentSize() - at));
            source_.ReadContentAt(at, length, window_);
            window_at_ = at;
        }
        return std::string_view(window_).substr(static_cast<std::size_t>(at - window_at_), size);
    }

    ContentReplacer& All() {
        if (!all_) {
            all_ = ReplaceInContent(source_.encoding, settings_);
        }
        return *all_;
    }
    ContentReplacer& Nothing() {
        if (!none_) {
            none_ = ReplaceInContent(source_.encoding, SearchPairs{});
        }
        return *none_;
    }

    // What a pattern may look back at before a hunk, which begins a line: up to
    // kLeadIn bytes before it, from the first line's start among them, so that they are
    // whole characters.
    std::string LeadIn(std::uint64_t begin) {
        constexpr std::size_t kLeadIn = 1024;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(begin, kLeadIn));
        std::string before(Read(begin - size, size));
        if (size == begin) {
            return before;
        }
        const bool units = IsUtf16(source_.encoding.BytesForm());
        for (std::size_t i = 0; i + (units ? 1 : 0) < before.size(); i += units ? 2 : 1) {
            const bool feed =
                units ? UnitIs(source_.encoding.BytesForm(), before[i], before[i + 1], '\n')
                      : before[i] == '\n';
            if (feed) {
                return before.substr(i + (units ? 2 : 1));
            }
        }
        return {};
    }

    SourceFile& source_;
    const Encoding& target_;
    const ConversionSettings& settings_;
    const DiffOptions& options_;
    const DiffSink& sink_;
    RunObserver& observer_;
    std::string file_header_;
    bool any_ = false;
    std::unique_ptr<HunkPrinter> printer_;
    std::unique_ptr<ShownTexts> texts_;
    ByteBuffer replaced_;
    std::string window_;
    std::uint64_t window_at_ = 0;            // where window_ begins in the content
    std::unique_ptr<ContentReplacer> all_;   // replaces the texts, made for the first hunk
    std::unique_ptr<ContentReplacer> none_;  // replaces nothing, for hunks past the cut-off
};

}  // namespace

// Two passes: the first finds which lines change without decoding anything, and as each
// hunk is complete the second reads its lines again and writes them. A hunk's header counts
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
    source.KeepRecent(options.recent_content);
    RecogniseEncoding(source, ansi, settings.unmarked, options.piece_size, Recognition::WholeFile);
    const Encoding target = ExportEncoding(source.encoding, settings.format, ansi);
    const std::string old_name = EncodingName(source.encoding, source.has_mark);
    const bool new_mark = ExportWritesMark(target, settings.format);
    const std::string new_name = EncodingName(target, new_mark && target.kind == ekUtf8);
    HunkWriter writer(source, target, settings, options, sink, observer,
                      HunkPrinter::FileHeader(path, old_name, new_name, options.style));
    std::unique_ptr<HunkFinder> finder;
    HunkPlanner planner([&](const PlannedHunk& hunk) { writer.Write(hunk, finder->CutOff()); });
    finder = std::make_unique<HunkFinder>(source.encoding, target, new_mark, planner);

    std::unique_ptr<ContentReplacer> replacer = ReplaceInContent(source.encoding, settings);
    HunkFinderSink first_pass(*finder);
    PumpContent(source, *replacer, {options.piece_size, options.replaced_chunk_size}, watch,
                &first_pass);

    const ContentExporter& exporter = finder->Exporter();
    const bool marks_differ = source.has_mark != !exporter.Mark().empty();
    FileReport report{source.encoding.kind, source.has_mark, source.close_call, replacer->Count(),
                      exporter.Losses()};
    report.written = writer.Any() || finder->ExportChangesBytes() || marks_differ;
    report.read_again = source.ReadAgain();
    if (!writer.Any() && report.written) {
        sink(ShownName(path) + ": " + old_name + " → " + new_name + ", text unchanged\n");
    }
    return report;
}

}  // namespace quorvex
