#include "run/batch.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "base/stream_errors.h"
#include "files/capabilities.h"
#include "files/listed_folders.h"
#include "run/file_by_file.h"
#include "run/listed_files.h"
#include "run/parallel_conversion.h"
#include "run/parallel_search.h"
#include "run/starts_read_ahead.h"

namespace quorvex {
namespace {

// Each file the listed paths stand for, binary files of walks told and passed over.
template <class One>
void ForEachFile(std::span<const std::string> listed, const WalkOptions& walk,
                 RunObserver& observer, const One& one) {
    const RunRights rights;
    FileByFile run(observer);
    ForEachListedFile(listed, walk, observer, [&](const RunFile& file, const FoundFile& found) {
        if (found.binary) {
            observer.BinarySkipped(file);
        } else {
            run.Run(file, found, one);
        }
    });
}

// Converts a file of the run; one a walk found is left as it is when nothing would change,
// unopened when what the walk read of it shows that already.
auto Converting(FileSteps& steps, RunObserver& observer) {
    return [&steps, &observer, folders = std::make_shared<ListedFolders>()](
               const RunFile& file, std::size_t index, const FoundFile& found) {
        if (LeftAloneByWalk(file, found, steps)) {
            return LeftAloneReport(*found.whole, steps.unmarked, steps.Ansi());
        }
        const Unchanged unchanged = file.walked ? Unchanged::Left : Unchanged::Written;
        return ConvertFile(file.Location(folders.get()), steps, observer, index, unchanged);
    };
}

auto Previewing(const ConversionSettings& settings, const CodePage& ansi, RunObserver& observer) {
    return [&settings, &ansi, &observer](const RunFile& file, std::size_t index, const FoundFile&) {
        return PreviewFile(file.Location(), settings, ansi, observer, index);
    };
}

// Workers for a run of more than one thread; none for one thread, or where not a single
// thread can be started (a process limit): the run then goes on the caller's thread.
template <class Run, class... Arguments>
std::unique_ptr<Run> StartWorkers(unsigned threads, Arguments&... arguments) {
    if (threads > 1) {
        try {
            return std::make_unique<Run>(arguments..., threads);
        } catch (const std::system_error&) {
        }
    }
    return nullptr;
}

// Hands the workers of `run` each file the listed paths stand for. A walk that fails ends
// the run there: what it found before is done first.
template <class Run>
void AddListed(std::span<const std::string> listed, const WalkOptions& walk, RunObserver& observer,
               Run& run) {
    try {
        ForEachListedFile(
            listed, walk, observer,
            [&run](const RunFile& file, const FoundFile& found) { run.Add(file, found); });
    } catch (...) {
        run.Finish();
        throw;
    }
    run.Finish();
}

// The walk only lists folders; the start of each file is read ahead of the run on threads of
// its own, and the run takes the files in walk order as the walk would have handed them on.
// A walk that fails ends the run there: what it found before is done first.
void ConvertReadingAhead(std::span<const std::string> listed, const WalkOptions& walk,
                         const FileSteps& steps, RunObserver& observer, ParallelConversion& run,
                         unsigned threads) {
    std::optional<StartsReadAhead> ahead;
    try {
        ahead.emplace(
            threads, [&run](const RunFile& file, const FoundFile& found) { run.Add(file, found); },
            [&steps](const RunFile& file, const FoundFile& found) {
                return LeftAloneByWalkReport(file, found, steps);
            });
    } catch (const std::system_error&) {
        // No thread to be had: the walk reads the starts itself.
    }
    if (!ahead) {
        WalkOptions reading = walk;
        reading.leave_unread = false;
        AddListed(listed, reading, observer, run);
        return;
    }
    // What was found is handed on, then the run ends; the first failure in order is told.
    const auto finish = [&] {
        try {
            ahead->Finish();
        } catch (...) {
            run.Finish();
            throw;
        }
        run.Finish();
    };
    try {
        ForEachListedFile(
            listed, walk, observer,
            [&ahead](const RunFile& file, const FoundFile& found) { ahead->Add(file, found); });
    } catch (...) {
        if (ahead->Ended()) {
            run.Finish();
            throw;
        }
        const std::exception_ptr walk_failure = std::current_exception();
        finish();
        std::rethrow_exception(walk_failure);
    }
    finish();
}

// A search of one file after another on the caller's thread.
void SearchOneByOne(std::span<const std::string> listed, const WalkOptions& walk,
                    const SearchTask& task, const FoundInFile& found, const SearchFailure& failed,
                    RunObserver& observer) {
    std::size_t next = 0;
    ForEachListedFile(listed, walk, observer, [&](const RunFile& file, const FoundFile& seen) {
        if (observer.StopWanted()) {
            throw EConversionStopped();
        }
        FileSearch search(file, seen);
        if (!search.Look()) {
            if (search.Binary()) {
                observer.BinarySkipped(search.File());
            }
            return;
        }
        const std::size_t index = next++;
        observer.FileStarted(index, search.File());
        search.Search(
            task, [&](const FoundLine& line) { found(search.File(), line); }, observer, index);
        search.TellFailure(failed);
        observer.FileDone(index, search.Report());
    });
}

}  // namespace

unsigned DefaultThreads() {
    // The library returns 0 when it cannot tell the number of cores.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void ConvertFiles(std::span<const RunFile> files, FileSteps& steps, RunObserver& observer,
                  unsigned threads) {
    const RunRights rights;
    if (auto run = StartWorkers<ParallelConversion>(threads, steps, observer)) {
        for (const RunFile& file : files) {
            run->Add(file, FoundFile{});
        }
        run->Finish();
        return;
    }
    FileByFile run(observer);
    const auto converting = Converting(steps, observer);
    for (const RunFile& file : files) {
        run.Run(file, FoundFile{}, converting);
    }
}

void ConvertListed(std::span<const std::string> listed, const WalkOptions& options,
                   FileSteps& steps, RunObserver& observer, unsigned threads) {
    const RunRights rights;
    WalkOptions walk = options;
    walk.remove_leftovers = true;
    if (auto run = StartWorkers<ParallelConversion>(threads, steps, observer)) {
        walk.leave_unread = true;
        ConvertReadingAhead(listed, walk, steps, observer, *run, threads);
        return;
    }
    ForEachFile(listed, walk, observer, Converting(steps, observer));
}

void PreviewListed(std::span<const std::string> listed, const WalkOptions& walk,
                   const ConversionSettings& settings, const CodePage& ansi,
                   RunObserver& observer) {
    ForEachFile(listed, walk, observer, Previewing(settings, ansi, observer));
}

void DiffListed(std::span<const std::string> listed, const WalkOptions& walk,
                const ConversionSettings& settings, const CodePage& ansi,
                const DiffOptions& options, const DiffSink& sink, RunObserver& observer) {
    ForEachFile(
        listed, walk, observer, [&](const RunFile& file, std::size_t index, const FoundFile&) {
            return DiffFile(file.Location(), settings, ansi, options, sink, observer, index);
        });
}

void SearchListed(std::span<const std::string> listed, const WalkOptions& options,
                  const ConversionSettings& settings, const CodePage& ansi,
                  const SearchOptions& search, const FoundInFile& found,
                  const SearchFailure& failed, RunObserver& observer, unsigned threads) {
    // The walk's reading of each file's start is done with the file's search, on the
    // workers; a file that cannot be read is then one of the search's failures.
    WalkOptions walk = options;
    walk.leave_unread = true;
    const SearchTask task(settings, ansi, search);
    if (auto run = StartWorkers<ParallelSearch>(threads, task, found, failed, observer)) {
        AddListed(listed, walk, observer, *run);
        return;
    }
    SearchOneByOne(listed, walk, task, found, failed, observer);
}

}  // namespace quorvex
