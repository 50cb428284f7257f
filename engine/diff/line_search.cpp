#include "diff/line_search.h"

#include <algorithm>
#include <cstring>

#include "files/source_file.h"
#include "search/replace.h"

namespace quorvex {

LineSearchSink::LineSearchSink(const Encoding& encoding, FoundLineSink found)
    : form_(encoding.BytesForm()), decoder_(encoding), found_(std::move(found)) {}

void LineSearchSink::Take(ByteBuffer& replaced, bool last) {
    for (const ReplacementMark& mark : marks_) {
        open_.push_back({mark.at, mark.at + mark.found.size()});
    }
    marks_.clear();
    line_.append(replaced.view());
    if (IsUtf16(form_)) {
        // A line's first byte always begins a unit: lines end after whole units.
        const char low = form_ == Encoding::Form::Utf16LE ? '\n' : '\0';
        const char high = form_ == Encoding::Form::Utf16LE ? '\0' : '\n';
        std::size_t at = begin_ + scanned_;
        for (; at + 1 < line_.size(); at += 2) {
            if (line_[at] == low && line_[at + 1] == high) {
                EndLine(at + 2 - begin_);
            }
        }
        scanned_ = at - begin_;
    } else {
        for (const char* found = nullptr;
             (found = static_cast<const char*>(std::memchr(line_.data() + begin_ + scanned_, '\n',
                                                           line_.size() - begin_ - scanned_)));) {
            EndLine(static_cast<std::size_t>(found - line_.data()) + 1 - begin_);
        }
        scanned_ = line_.size() - begin_;
    }
    if (last && begin_ < line_.size()) {
        EndLine(line_.size() - begin_);
    }
    // The lines ended are dropped once per chunk, not once per line: a chunk of many short
    // lines would otherwise be moved again for each.
    line_.erase(0, begin_);
    begin_ = 0;
}

std::size_t LineSearchSink::BreakLength(std::string_view line) const {
    std::string_view feed = "\n";
    std::string_view return_feed = "\r\n";
    if (form_ == Encoding::Form::Utf16LE) {
        feed = {"\n\0", 2};
        return_feed = {"\r\0\n\0", 4};
    } else if (form_ == Encoding::Form::Utf16BE) {
        feed = {"\0\n", 2};
        return_feed = {"\0\r\0\n", 4};
    }
    if (line.ends_with(return_feed)) {
        return return_feed.size();
    }
    return line.ends_with(feed) ? feed.size() : 0;
}

void LineSearchSink::EndLine(std::size_t end) {
    const std::uint64_t line_end = line_at_ + end;
    std::size_t touching = 0;
    while (touching < open_.size() && open_[touching].begin < line_end) {
        ++touching;
    }
    if (touching > 0) {
        const std::string_view line = std::string_view(line_).substr(begin_, end);
        const std::size_t text_end = end - BreakLength(line);
        // Offsets in the line's bytes, an occurrence that began on a line before from its
        // start, one that is the line break alone as an empty range at the text's end.
        const auto offset = [&](std::uint64_t at) {
            return static_cast<std::size_t>(
                std::min<std::uint64_t>(at > line_at_ ? at - line_at_ : 0, text_end));
        };
        shown_.Clear();
        ranges_.clear();
        std::size_t from = 0;
        for (std::size_t i = 0; i < touching; ++i) {
            const std::size_t begin = std::max(from, offset(open_[i].begin));
            const std::size_t finish = std::max(begin, offset(open_[i].end));
            decoder_.Decode(line.substr(from, begin - from), false, shown_);
            const std::size_t shown_begin = shown_.size();
            decoder_.Decode(line.substr(begin, finish - begin), false, shown_);
            ranges_.push_back({shown_begin, shown_.size()});
            from = finish;
        }
        decoder_.Decode(line.substr(from, text_end - from), true, shown_);
        found_(FoundLine{number_, shown_.View(), ranges_});
        // Those that go on past the line's end are kept for the next line.
        std::size_t passed = 0;
        while (passed < touching && open_[passed].end <= line_end) {
            ++passed;
        }
        open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(passed));
    }
    begin_ += end;
    line_at_ = line_end;
    scanned_ = 0;
    ++number_;
}

namespace {

// Takes the content as it was read, wanting none of it once a text has occurred.
class FirstOccurrenceSink final : public ContentSink {
  public:
    explicit FirstOccurrenceSink(const ContentReplacer& replacer) : replacer_(replacer) {}

    void Take(ByteBuffer&, bool) override {}
    bool Enough() const override { return replacer_.Count() > 0; }

  private:
    const ContentReplacer& replacer_;
};

}  // namespace

FileReport SearchFile(FileLocation location, const ConversionSettings& settings,
                      const CodePage& ansi, const SearchOptions& options,
                      const FoundLineSink& found, RunObserver& observer, std::size_t index) {
    const FileWatch watch{observer, index};
    SourceFile source = OpenSourceFile(std::move(location), watch.WhileLocked(), FileLock::Leave);
    RecogniseEncoding(source, ansi, settings.unmarked, options.piece_size, Recognition::WholeFile);
    // Each text in its own place: the content comes through as it is, and the marks of the
    // "replacements" are where the texts occur, found by the very rules a conversion uses.
    std::unique_ptr<ContentReplacer> replacer =
        ReplaceInContent(source.encoding, settings, /*find_only=*/true);
    const PumpSizes sizes{options.piece_size, options.replaced_chunk_size};
    if (options.first_only) {
        FirstOccurrenceSink sink(*replacer);
        PumpContent(source, *replacer, sizes, watch, &sink);
    } else {
        LineSearchSink sink(source.encoding, found);
        PumpContent(source, *replacer, sizes, watch, &sink);
    }
    FileReport report{
        source.encoding.kind, source.has_mark, source.close_call, replacer->Count(), {}};
    report.written = false;
    return report;
}

}  // namespace quorvex
