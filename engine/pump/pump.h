#pragma once

#include <cstddef>
#include <vector>

#include "base/byte_buffer.h"
#include "files/source_file.h"
#include "pump/run_observer.h"
#include "search/content_replacer.h"

namespace quorvex {

// What the pump tells the observer of one file and asks it.
struct FileWatch {
    RunObserver& observer;
    std::size_t index;

    // A stop asked for while another holds the file's lock ends the wait.
    KeepWaiting WhileLocked() const;
    // Tells how far the file is read; throws EConversionStopped when a stop is wanted.
    void Progress(const SourceFile& source) const;
};

// Where the pump hands a file's replaced content: its new content, a dry run's count of what
// the export loses, the diff's search for changed lines.
class ContentSink {
  public:
    virtual ~ContentSink() = default;
    // Takes the next chunk of the replaced content, leaving the buffer empty or not (the
    // pump empties it); `last` with the final chunk only.
    virtual void Take(ByteBuffer& replaced, bool last) = 0;
    // Where each replacement is to be noted, for a sink that shows the changes; such a sink
    // is given chunks of the output's own buffer, never a piece replaced where it was read.
    virtual std::vector<ReplacementMark>* Marks() { return nullptr; }
    // True once the sink needs no more of the content (a search that wants to know only
    // whether a text occurs): the pump then reads no further piece.
    virtual bool Enough() const { return false; }
};

// How much content the pump reads at a time, and hands on at most.
struct PumpSizes {
    std::size_t piece;
    std::size_t chunk;
};

// Reads the content of `source` piece by piece, feeds it through the replacer and hands the
// result to `sink` in chunks of at most `sizes.chunk` bytes (so a small file is one step);
// without a sink the occurrences are only counted and no result is built. Each piece is
// replaced where it was read as far as it can be, and then handed on itself. A piece whose
// result takes many chunks takes long too, so a stop is looked for after every chunk as
// well. A sink that has had enough ends the reading after the piece at hand. False when the
// file, taken as UTF-8 on trust, turned out not to be UTF-8.
bool PumpContent(SourceFile& source, ContentReplacer& replacer, const PumpSizes& sizes,
                 const FileWatch& watch, ContentSink* sink);

}  // namespace quorvex
