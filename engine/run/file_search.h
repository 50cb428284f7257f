#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

#include "diff/line_search.h"
#include "pump/file_report.h"
#include "pump/file_steps.h"
#include "pump/run_file.h"
#include "pump/run_observer.h"
#include "run/listed_files.h"
#include "search/occurrence_filter.h"
#include "text/code_page.h"

namespace quorvex {

// What a search looks for, the same for every file of the run.
struct SearchTask {
    SearchTask(const ConversionSettings& settings, const CodePage& ansi,
               const SearchOptions& options);

    const ConversionSettings& settings;
    const CodePage& ansi;
    const SearchOptions options;
    // Which starts read whole cannot hold a text in any encoding: those files need no search.
    const OccurrenceFilter filter;
};

// Tells of a line a search found in a file.
using FoundInFile = std::function<void(const RunFile& file, const FoundLine& line)>;
// Tells of a file a search could not read: the reason, as the exception says it.
using SearchFailure = std::function<void(const RunFile& file, const std::exception& error)>;

// One file of a search, on whichever thread takes it: the start of a file the walk left
// unread is read first, as the walk would have read it, and then the file is searched. What
// cannot be opened or read is kept, for the run to tell in the file's turn.
class FileSearch {
  public:
    FileSearch(const RunFile& file, const FoundFile& found);

    // False for a file the walk would have passed over: binary (Binary()), or gone by now.
    bool Look();
    bool Binary() const { return binary_; }
    // Tells `lines` each line found, in order; throws EConversionStopped only.
    void Search(const SearchTask& task, const FoundLineSink& lines, RunObserver& observer,
                std::size_t index);

    const RunFile& File() const { return file_; }
    const FileReport& Report() const { return report_; }
    // Tells `failed` why the file could not be searched, if it could not.
    void TellFailure(const SearchFailure& failed) const;

  private:
    void Fail();
    void Forget();

    RunFile file_;
    bool unread_;
    bool binary_ = false;
    std::string start_;  // all of the file, as the walk would have read it
    bool whole_ = false;
    FileReport report_;
    std::exception_ptr failure_;
};

}  // namespace quorvex
