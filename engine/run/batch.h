#pragma once

#include <span>
#include <string>

#include "diff/file_diff.h"
#include "diff/line_search.h"
#include "pump/file_conversion.h"
#include "pump/file_steps.h"
#include "pump/run_observer.h"
#include "run/file_search.h"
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
//
// An observer that keeps going (RunObserver::KeepsGoing) is told each file's failure in its
// place (FileFailed: the file left as it was, or as far as its write got) and the run goes
// on with the next file, the order of what is told and put in place the same. What is no
// failure of one file still ends the run and propagates: a stop, and a walk that fails (a
// listed folder or one below it that cannot be opened or listed, a walked file whose start
// cannot be read), since what else the tree holds is then not known.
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

// Searches the files, listed folders walked, as if in list order one after the other
// (SearchFile for each, FileSearch), telling `found` the lines of each, then `failed` why it
// could not be read if it could not, then the observer of the file done; the search goes on
// with the next. A stop, or a walk that fails, ends it there. With more than one thread the
// files are read and searched ahead on that many workers and told in list order on the
// caller's thread (see ParallelSearch); with one, each file is searched on the caller's
// thread before the next is opened.
void SearchListed(std::span<const std::string> listed, const WalkOptions& walk,
                  const ConversionSettings& settings, const CodePage& ansi,
                  const SearchOptions& options, const FoundInFile& found,
                  const SearchFailure& failed, RunObserver& observer, unsigned threads = 1);

}  // namespace quorvex
