#pragma once

#include <exception>
#include <functional>
#include <span>
#include <string>

#include "diff/file_diff.h"
#include "diff/line_search.h"
#include "pump/file_conversion.h"
#include "pump/file_steps.h"
#include "pump/run_observer.h"
#include "text/code_page.h"
#include "walk/walk.h"

namespace quorvex {

// How many threads a run uses unless told: one for each core.
unsigned DefaultThreads();

// Converts the files in list order, as if one were converted completely before the next is
// touched; the same file listed twice is converted twice. The first error ends the run and
// propagates: the files before it are done, it and those after it are untouched. Memory
// running out while a file is converted ends the run as a failed write of that file
// (EWriteError, ENOMEM). A file a walk found is written only when its new content differs
// (Unchanged::Left). With more than one thread the files are prepared ahead on that many
// workers and put in place one after the other (see ParallelConversion); with one, each
// file is done on the caller's thread before the next is opened.
void ConvertFiles(std::span<const RunFile> files, FileSteps& steps, RunObserver& observer,
                  unsigned threads = 1);

// The same for listed paths, listed folders walked (see ForEachListedFile): a file the walk
// finds binary is only told to the observer.
void ConvertListed(std::span<const std::string> listed, const WalkOptions& walk, FileSteps& steps,
                   RunObserver& observer, unsigned threads = 1);

// A dry run that touches nothing: PreviewFile for each file, listed folders walked.
void PreviewListed(std::span<const std::string> listed, const WalkOptions& walk,
                   const ConversionSettings& settings, const CodePage& ansi, RunObserver& observer);

// Shows what a run would change, touching nothing: DiffFile for each file, listed folders
// walked, the diffs one after the other in list order.
void DiffListed(std::span<const std::string> listed, const WalkOptions& walk,
                const ConversionSettings& settings, const CodePage& ansi,
                const DiffOptions& options, const DiffSink& sink, RunObserver& observer);

// Tells of a file a search could not read: the reason, as the exception says it.
using SearchFailure = std::function<void(const RunFile& file, const std::exception& error)>;

// Searches the files, listed folders walked, in list order (SearchFile for each), telling
// `found` the lines of each and then the observer of the file done. A file that cannot be
// read is told to `failed` and the search goes on with the next; a stop, or a walk that
// fails, ends it there.
void SearchListed(std::span<const std::string> listed, const WalkOptions& walk,
                  const ConversionSettings& settings, const CodePage& ansi,
                  const SearchOptions& options,
                  const std::function<void(const RunFile& file, const FoundLine& line)>& found,
                  const SearchFailure& failed, RunObserver& observer);

}  // namespace quorvex
