/*
 * Drives one file from source to sink: each pass reads a piece, feeds it to the replacer, hands
 * the result on and then reports progress, which is also where a stop is thrown. The result takes
 * one of three ways: discarded without a sink, worked in the piece itself, or gathered in a
 * separate buffer and passed on in chunks when the sink notes replacements.
 */
#include "pump/pump.h"

#include "base/stream_errors.h"
#include "search/pattern_errors.h"

namespace quorvex {

KeepWaiting FileWatch::WhileLocked() const {
    return [this] { return !observer.StopWanted(); };
}

void FileWatch::Progress(const SourceFile& source) const {
    observer.FileProgress(index, source.ContentRead(), source.ContentSize());
    if (observer.StopWanted()) {
        throw EConversionStopped();
    }
}

namespace {

ReplacedOutput OutputFor(ContentSink* sink, ByteBuffer& replaced, std::size_t chunk_size,
                         const std::function<void()>& after_chunk) {
    if (sink == nullptr) {
        return ReplacedOutput::Discarding();
    }
    // The sink pointer and the callback are captured by value because the returned output outlives
    // this function's parameters.
    ReplacedOutput out(replaced, chunk_size, [sink, after_chunk](ByteBuffer& chunk) {
        sink->Take(chunk, false);
        chunk.clear();
        after_chunk();
    });
    out.NoteReplacementsIn(sink->Marks());
    return out;
}

}  // namespace

namespace {

bool PumpPieces(SourceFile& source, ContentReplacer& replacer, const PumpSizes& sizes,
                const FileWatch& watch, ContentSink* sink) {
    const std::function<void()> stop_if_asked = [&] { watch.Progress(source); };
    // Noted replacements count every byte the output is given: such a sink takes the
    // output's own chunks only.
    const bool in_place = sink != nullptr && sink->Marks() == nullptr;
    ByteBuffer piece;
    ByteBuffer replaced;
    ReplacedOutput out = OutputFor(sink, replaced, sizes.chunk, stop_if_asked);
    // An empty source still makes one pass, so the replacer is finished and the sink gets its last
    // call.
    for (bool more = source.Next(piece, sizes.piece);; more = source.Next(piece, sizes.piece)) {
        if (source.TrustBroken()) {
            return false;
        }
        if (more) {
            if (in_place) {
                out.WorkIn(piece);
            }
            replacer.Feed(piece.view(), out);
        }
        const bool last = !more || source.AtEnd();
        if (last) {
            replacer.Finish(out);
        }
        if (in_place) {
            // Without a new piece there is nothing to work in, so what Finish releases is taken
            // from the separate buffer.
            ByteBuffer& result = more ? out.TakeWorked() : replaced;
            sink->Take(result, last);
            result.clear();
        } else if (sink != nullptr) {
            out.HandOn();
            if (last) {
                // The chunk callback always passes false, so the end needs this call of its own.
                sink->Take(replaced, true);
            }
        }
        // Returning here skips the progress report below for the final piece.
        if (last || (sink != nullptr && sink->Enough())) {
            return true;
        }
        stop_if_asked();
    }
}

}  // namespace

// A pattern that could not be applied fails this file, named in the message.
bool PumpContent(SourceFile& source, ContentReplacer& replacer, const PumpSizes& sizes,
                 const FileWatch& watch, ContentSink* sink) {
    try {
        return PumpPieces(source, replacer, sizes, watch, sink);
    } catch (const EPatternFailure& failure) {
        throw MatchError(source.Location().Listed(), failure.what());
    }
}

}  // namespace quorvex
