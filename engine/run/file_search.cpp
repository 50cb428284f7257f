#include "run/file_search.h"

#include <cerrno>
#include <new>

#include "base/stream_errors.h"
#include "pump/file_conversion.h"
#include "walk/content_kind.h"

namespace quorvex {

SearchTask::SearchTask(const ConversionSettings& settings, const CodePage& ansi,
                       const SearchOptions& options)
    : settings(settings),
      ansi(ansi),
      options(options),
      filter(FoundAsThemselves(settings.texts), ansi) {}

FileSearch::FileSearch(const RunFile& file, const FoundFile& found)
    : file_(file), unread_(found.unread), binary_(found.binary) {
    report_.written = false;
    if (found.whole != nullptr) {
        start_ = *found.whole;
        whole_ = true;
    }
}

bool FileSearch::Look() {
    if (!unread_) {
        return !binary_;
    }
    try {
        std::optional<ContentStart> start =
            ReadContentKind(file_.folder->get(), file_.name, file_.path);
        if (!start) {
            return false;
        }
        binary_ = start->kind == ContentKind::Binary;
        whole_ = start->bytes.size() < kWalkReadLength;
        start_ = std::move(start->bytes);
        file_.seen = start->identity;
    } catch (...) {
        Fail();
    }
    return !binary_;
}

void FileSearch::Search(const SearchTask& task, const FoundLineSink& lines, RunObserver& observer,
                        std::size_t index) {
    if (failure_) {
        return;
    }
    // The filter knows texts on bytes only: a pattern may match what no text's bytes show.
    if (whole_ && task.settings.match.OnBytes() && task.filter.Usable() &&
        !task.filter.MightOccur(start_)) {
        report_ = LeftAloneReport(start_, task.settings.unmarked, task.ansi);
        Forget();
        return;
    }
    Forget();
    try {
        report_ = SearchFile(file_.Location(), task.settings, task.ansi, task.options, lines,
                             observer, index);
    } catch (const EConversionStopped&) {
        throw;
    } catch (...) {
        Fail();
    }
}

// The start is let go of on the thread that read it: memory handed back to another thread's
// arena of the allocator takes a lock that thread is using.
void FileSearch::Forget() {
    std::string().swap(start_);
}

// A line too long to hold makes the file one that cannot be searched, its line freed for
// the next. Nothing is written, so it is told as a read, not as the failed write a
// conversion reports.
void FileSearch::Fail() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        failure_ = std::make_exception_ptr(ReadError(file_.path, ENOMEM));
    } catch (...) {
        failure_ = std::current_exception();
    }
    report_ = FileReport{};
    report_.written = false;
}

// Whatever the file told before it failed stays told: a search's lines are no promise about
// the rest of the file.
void FileSearch::TellFailure(const SearchFailure& failed) const {
    if (!failure_) {
        return;
    }
    try {
        std::rethrow_exception(failure_);
    } catch (const std::exception& error) {
        failed(file_, error);
    }
}

}  // namespace quorvex
