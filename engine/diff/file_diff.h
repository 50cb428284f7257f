#pragma once

#include <cstddef>
#include <string>

#include "base/piece_size.h"
#include "diff/hunk_printer.h"
#include "files/file_location.h"
#include "pump/file_report.h"
#include "pump/file_steps.h"
#include "pump/run_observer.h"
#include "text/code_page.h"

namespace quorvex {

// The threads a diff shows a large file's hunks on: the machine's cores, at most eight
// (past that, the first pass, on one thread, is what takes the time).
unsigned DiffThreads();

// How a diff is made and written.
struct DiffOptions {
    DiffStyle style;
    std::size_t piece_size = kPieceSize;                   // content read at a time
    std::size_t replaced_chunk_size = kReplacedChunkSize;  // replaced content taken at a time
    // The content last read that is kept for showing the hunks; a file no larger is read
    // once, and so is any hunk that reaches back no further.
    std::size_t recent_content = kDiffRecentContent;
    // Threads that show the hunks of a file of at least `parallel_from` content bytes, while
    // the first pass finds them on the caller's; 1 shows them on the caller's thread.
    unsigned threads = DiffThreads();
    std::size_t parallel_from = std::size_t{4} << 20;
    // Content shown by one worker at a time: parts of hunks gathered, or a long hunk cut at
    // its untouched lines.
    std::size_t part_size = std::size_t{256} << 10;
};

// Shows what converting a file would change, touching nothing. Writes to `sink` the unified
// diff of the file's text before and after (both decoded to UTF-8, bytes that are no text
// as "\xNN"), headed "--- PATH<TAB>ENCODING" and "+++ PATH<TAB>ENCODING"; or, when the text
// stays the same but its bytes would not, the line "PATH: GBK → UTF-8, text unchanged";
// nothing when the file would come out as it is. Reads in pieces in constant memory; the
// report counts as a dry run does, and says how much was read twice (FileReport::read_again).
FileReport DiffFile(const std::string& path, const ConversionSettings& settings,
                    const CodePage& ansi, const DiffOptions& options, const DiffSink& sink,
                    RunObserver& observer = Unobserved(), std::size_t index = 0);
FileReport DiffFile(FileLocation location, const ConversionSettings& settings, const CodePage& ansi,
                    const DiffOptions& options, const DiffSink& sink, RunObserver& observer,
                    std::size_t index);

}  // namespace quorvex
