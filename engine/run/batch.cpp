#include "run/batch.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "base/stream_errors.h"
#include "files/capabilities.h"
#include "files/listed_folders.h"
#include "run/file_by_file.h"
#include "run/listed_files.h"
#include "run/parallel_conversion.h"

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
std::unique_ptr<ParallelConversion> StartWorkers(FileSteps& steps, RunObserver& observer,
                                                 unsigned threads) {
    if (threads > 1) {
        try {
            return std::make_unique<ParallelConversion>(steps, observer, threads);
        } catch (const std::system_error&) {
        }
    }
    return nullptr;
}

}  // namespace

unsigned DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void ConvertFiles(std::span<const RunFile> files, FileSteps& steps, RunObserver& observer,
                  unsigned threads) {
    const RunRights rights;
    if (std::unique_ptr<ParallelConversion> run = StartWorkers(steps, observer, threads)) {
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
    std::unique_ptr<ParallelConversion> run = StartWorkers(steps, observer, threads);
    if (!run) {
        ForEachFile(listed, walk, observer, Converting(steps, observer));
        return;
    }
    try {
        ForEachListedFile(
            listed, walk, observer,
            [&run](const RunFile& file, const FoundFile& found) { run->Add(file, found); });
    } catch (...) {
        // A walk that fails ends the run there: what it found before goes in place first.
        run->Finish();
        throw;
    }
    run->Finish();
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

void SearchListed(std::span<const std::string> listed, const WalkOptions& walk,
                  const ConversionSettings& settings, const CodePage& ansi,
                  const SearchOptions& options,
                  const std::function<void(const RunFile& file, const FoundLine& line)>& found,
                  const SearchFailure& failed, RunObserver& observer) {
    ForEachFile(listed, walk, observer,
                [&](const RunFile& file, std::size_t index, const FoundFile&) -> FileReport {
                    try {
                        return SearchFile(
                            file.Location(), settings, ansi, options,
                            [&](const FoundLine& line) { found(file, line); }, observer, index);
                    } catch (const EConversionStopped&) {
                        throw;
                    } catch (const std::bad_alloc&) {
                        // A line too long to hold: this file cannot be searched, and its
                        // line is freed for the next file. Nothing is written, so it is
                        // told as a read, not as the failed write a conversion reports.
                        failed(file, ReadError(file.path, ENOMEM));
                    } catch (const std::exception& error) {
                        // Whatever the file printed before it failed stays printed: a
                        // search's lines are no promise about the rest of the file.
                        failed(file, error);
                    }
                    FileReport report;
                    report.written = false;
                    return report;
                });
}

}  // namespace quorvex
