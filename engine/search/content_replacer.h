#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Where one replacement landed in a replacer's result, for a caller that shows the changes:
// `replacement`, from `at` (counted from the start of the whole result), took the place of
// `found`. The replacer keeps both texts for as long as it lives.
struct ReplacementMark {
    std::uint64_t at = 0;
    std::string_view found;
    std::string_view replacement;
};

// Where a replacer's result goes. A replacement far longer than its search text can make the
// result of one piece many times the piece's size, so a bounded output hands its buffer to
// `flush` before it would grow past `limit` bytes: no chunk is ever larger than that,
// whatever the lengths of the texts. An unbounded output keeps the whole result in its
// buffer; a discarding one keeps nothing, for a caller that needs only the count.
class ReplacedOutput {
  public:
    // Must take the bytes of the chunk; whatever it leaves is dropped.
    using Flush = std::function<void(std::string& chunk)>;

    explicit ReplacedOutput(std::string& buffer) : buffer_(&buffer) {}
    ReplacedOutput(std::string& buffer, std::size_t limit, Flush flush)
        : buffer_(&buffer), limit_(limit > 0 ? limit : 1), flush_(std::move(flush)) {}
    static ReplacedOutput Discarding() { return ReplacedOutput(); }

    // From now on every replacement is also noted in `marks`, which the caller empties as it
    // takes them. Their places count every byte appended, so such a caller takes the result
    // through `flush` and HandOn() only, never out of the buffer itself.
    void NoteReplacementsIn(std::vector<ReplacementMark>* marks) { marks_ = marks; }

    void Append(std::string_view bytes) {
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
    void AppendReplacement(std::string_view found, std::string_view replacement) {
        if (marks_ != nullptr) [[unlikely]] {
            marks_->push_back({Produced(), found, replacement});
        }
        Append(replacement);
    }

  private:
    ReplacedOutput() = default;

    // Bytes appended so far, handed on or not.
    std::uint64_t Produced() const {
        return passed_on_ + (buffer_ != nullptr ? buffer_->size() : 0);
    }

    // Grows the buffer, or passes it on as often as the bytes need.
    void AppendBeyondRoom(std::string_view bytes);

    std::string* buffer_ = nullptr;
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
    Flush flush_;
    std::uint64_t passed_on_ = 0;
    std::vector<ReplacementMark>* marks_ = nullptr;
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
    void Feed(std::string_view piece, std::string& out) {
        ReplacedOutput whole(out);
        Feed(piece, whole);
    }
    void Finish(std::string& out) {
        ReplacedOutput whole(out);
        Finish(whole);
    }
    // Makes it ready for a content that begins anew, as a replacer just made for the same
    // texts would be, keeping what it built from them (a caller that replaces in several
    // stretches of one file; the counts go on).
    virtual void Restart() = 0;
    // Occurrences replaced so far.
    virtual std::size_t Count() const = 0;
    // Bytes looked at so far: the measure of the linear bound that does not depend on the
    // machine's speed.
    virtual std::size_t BytesExamined() const = 0;
};

}  // namespace quorvex
