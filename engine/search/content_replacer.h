#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"

namespace quorvex {

// Where one replacement landed in a replacer's result, for a caller that shows the changes:
// `replacement`, from `at` (counted from the start of the whole result), took the place of
// `found`. The replacer keeps both texts for as long as it lives, or they are in `held`,
// where each match has texts of its own.
struct ReplacementMark {
    std::uint64_t at = 0;
    std::string_view found;
    std::string_view replacement;
    std::shared_ptr<const std::string> held;
};

// Where a replacer's result goes. A replacement far longer than its search text can make the
// result of one piece many times the piece's size, so a bounded output hands its buffer to
// `flush` before it would grow past `limit` bytes: no chunk is ever larger than that,
// whatever the lengths of the texts. An unbounded output keeps the whole result in its
// buffer; a discarding one keeps nothing, for a caller that needs only the count.
//
// Work in place (WorkIn): while every replacement is as long as its search text, the result
// of a piece is the piece with the replacements written over it, and the bytes carried from
// the piece before in the room in front of it. The bytes between replacements are then not
// copied at all; the first replacement of another length moves what is done to the buffer,
// and the rest of the piece goes there.
class ReplacedOutput {
  public:
    // Must take the bytes of the chunk; whatever it leaves is dropped.
    using Flush = std::function<void(ByteBuffer& chunk)>;

    explicit ReplacedOutput(ByteBuffer& buffer) : buffer_(&buffer) {}
    ReplacedOutput(ByteBuffer& buffer, std::size_t limit, Flush flush)
        : buffer_(&buffer), limit_(limit > 0 ? limit : 1), flush_(std::move(flush)) {}
    static ReplacedOutput Discarding() { return ReplacedOutput(); }

    // From now on every replacement is also noted in `marks`, which the caller empties as it
    // takes them. Their places count every byte appended, so such a caller takes the result
    // through `flush` and HandOn() only, never out of the buffer itself.
    void NoteReplacementsIn(std::vector<ReplacementMark>* marks) { marks_ = marks; }
    bool NotesReplacements() const { return marks_ != nullptr; }
    // Nothing appended is kept: only the count matters.
    bool Discards() const { return buffer_ == nullptr; }

    // The next piece fed to the replacer is `piece` itself, which may be written over: its
    // result is made there as far as it can be. TakeWorked() ends the piece.
    void WorkIn(ByteBuffer& piece) {
        if (buffer_ != nullptr) {
            piece_ = &piece;
        }
    }
    // The buffer that holds the result of the piece given to WorkIn (with Finish, if it was
    // called): the piece, its bytes now the result, or the output's own buffer.
    ByteBuffer& TakeWorked();
    // Told by the replacer as a piece begins: `carried` bytes of the content before it come
    // first in its result.
    void PieceStarts(const char* piece, std::size_t carried);

    void Append(std::string_view bytes) {
        if (cursor_ != nullptr) {
            AppendInPlace(bytes);
            return;
        }
        if (buffer_ == nullptr) {
            return;
        }
        // The common case, kept small enough to be inlined where the replacer appends.
        const std::size_t size = buffer_->size() + bytes.size();
        if (size <= limit_ && size <= buffer_->capacity()) {
            buffer_->append(bytes);
            return;
        }
        AppendBeyondRoom(bytes);
    }
    // Hands what the buffer holds to `flush` now, for a caller that takes every piece's
    // result through it.
    void HandOn();
    // Appends the text that took the place of `found`.
    [[gnu::always_inline]] void AppendReplacement(std::string_view found,
                                                  std::string_view replacement) {
        if (marks_ != nullptr) [[unlikely]] {
            marks_->push_back({Produced(), found, replacement, nullptr});
        }
        if (cursor_ != nullptr && found.size() != replacement.size()) [[unlikely]] {
            LeavePiece();
        }
        Append(replacement);
    }
    // The same, for texts of this one replacement alone, which the mark keeps: `found` and
    // `replacement` lie in `held`.
    void AppendReplacement(std::string_view found, std::string_view replacement,
                           std::shared_ptr<const std::string> held) {
        if (marks_ != nullptr) {
            marks_->push_back({Produced(), found, replacement, std::move(held)});
        }
        Append(replacement);
    }

    // Where the result of the byte at `position`, in the piece given to WorkIn, is made when
    // it is made in place at that very byte and nothing is noted; else null. A replacer whose
    // replacements keep their length may then write them there itself and Append the
    // stretch afterwards as the bytes that stand there, which only moves the cursor: where
    // replacements come every few bytes, the cursor kept in memory and moved twice for each
    // would hold the loop up.
    char* InPlaceAt(const char* position) const {
        return cursor_ == position && marks_ == nullptr ? cursor_ : nullptr;
    }

    // A replacement of a few bytes goes in with two loads and two stores, both loads before
    // either store so that overlapping bytes move as memmove moves them; a call to memmove
    // would cost more than the copy where replacements come every few bytes.
    static void MoveBytes(char* to, const char* from, std::size_t count) {
        if (count >= 8 && count <= 16) {
            MoveTwo<std::uint64_t>(to, from, count);
        } else if (count >= 4 && count < 8) {
            MoveTwo<std::uint32_t>(to, from, count);
        } else {
            std::memmove(to, from, count);
        }
    }
    // The first and the last sizeof(Word) bytes, which overlap or meet: 2 * sizeof(Word) >=
    // count >= sizeof(Word).
    template <typename Word>
    static void MoveTwo(char* to, const char* from, std::size_t count) {
        Word first;
        Word last;
        std::memcpy(&first, from, sizeof first);
        std::memcpy(&last, from + count - sizeof last, sizeof last);
        std::memcpy(to, &first, sizeof first);
        std::memcpy(to + count - sizeof last, &last, sizeof last);
    }

  private:
    ReplacedOutput() = default;

    // Bytes appended so far, handed on or not.
    std::uint64_t Produced() const;

    // Grows the buffer, or passes it on as often as the bytes need.
    void AppendBeyondRoom(std::string_view bytes);
    // At the cursor, where the bytes stand already unless they come from a copy of the piece
    // (the bytes carried, or a round joined with them) or are a replacement: those are
    // copied to their place.
    void AppendInPlace(std::string_view bytes) {
        if (bytes.data() != cursor_ && !bytes.empty()) {
            MoveBytes(cursor_, bytes.data(), bytes.size());
        }
        cursor_ += bytes.size();
    }
    // Moves the result made in place so far to the buffer, where the rest goes.
    void LeavePiece();

    ByteBuffer* buffer_ = nullptr;
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
    Flush flush_;
    std::uint64_t passed_on_ = 0;
    std::vector<ReplacementMark>* marks_ = nullptr;
    ByteBuffer* piece_ = nullptr;  // the piece worked in, between WorkIn and TakeWorked
    char* first_ = nullptr;        // where its result begins, while it is made in place
    char* cursor_ = nullptr;       // where it goes on, while it is made in place
    bool left_piece_ = false;      // the piece's result went to the buffer
};

// Replaces occurrences in content that arrives in pieces; the result is the same wherever
// the content is cut. The replacing stage of a file's conversion, whatever the texts.
class ContentReplacer {
  public:
    virtual ~ContentReplacer() = default;

    // Takes the next piece and appends to `out` the result for every byte that is settled;
    // the last few bytes (fewer than the longest search text) may wait for the next piece.
    virtual void Feed(std::string_view piece, ReplacedOutput& out) = 0;
    // Appends the rest of the result; the content has ended.
    virtual void Finish(ReplacedOutput& out) = 0;
    // The same, with the whole result appended to one string.
    void Feed(std::string_view piece, std::string& out);
    void Finish(std::string& out);
    // Makes it ready for a content that begins anew, as a replacer just made for the same
    // texts would be, keeping what it built from them (a caller that replaces in several
    // stretches of one file; the counts go on).
    virtual void Restart() = 0;
    // The same for a stretch that begins just after `before`, the content's bytes up to
    // it (whole characters from their first byte), for a replacer whose matches may look
    // back past where they start.
    virtual void RestartAfter(std::string_view /*before*/) { Restart(); }
    // Occurrences replaced so far.
    virtual std::size_t Count() const = 0;
    // Bytes looked at so far: the measure of the linear bound that does not depend on the
    // machine's speed.
    virtual std::size_t BytesExamined() const = 0;
};

}  // namespace quorvex
