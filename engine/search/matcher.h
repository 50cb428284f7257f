#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace quorvex {

// Which byte positions may hold an occurrence, and where matching stops.
struct MatchRule {
    enum class Units {
        Bytes,      // matching stops at the first zero byte
        Utf16Units  // occurrences start at even offsets; matching stops at the first U+0000
    };
    Units units = Units::Bytes;
    // With Units::Bytes: reject a position that is the second byte of a double-byte
    // character, judged by the run of lead bytes before it (see StreamReplacer).
    const LeadByteSet* lead_bytes = nullptr;
};

struct SearchState;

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

  private:
    ReplacedOutput() = default;

    // Grows the buffer, or passes it on as often as the bytes need.
    void AppendBeyondRoom(std::string_view bytes);

    std::string* buffer_ = nullptr;
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
    Flush flush_;
};

// Replaces every occurrence of `find` by `replacement` in content that arrives in pieces.
// Occurrences are taken leftmost first and never overlap; inserted text is not searched
// again. Nothing at or after the cut-off (the first zero byte, or the first U+0000 unit) is
// replaced. With lead bytes, a byte-equal position is rejected when the unbroken run of
// lead bytes just before it, counted back no further than the end of the previous
// replacement, has an odd length.
//
// The result is the same wherever the content is cut: an occurrence may straddle pieces,
// and the double-byte check and the cut-off look back across them. Work stays within
// O(content + find + replacement) for pieces of any size, down to single bytes.
class StreamReplacer {
  public:
    StreamReplacer(std::string find, std::string replacement, const MatchRule& rule);
    ~StreamReplacer();
    StreamReplacer(const StreamReplacer&) = delete;
    StreamReplacer& operator=(const StreamReplacer&) = delete;

    // Takes the next piece and appends to `out` the result for every byte that is settled;
    // the last few bytes (fewer than the search text's length) may wait for the next piece.
    void Feed(std::string_view piece, ReplacedOutput& out);
    // Appends the rest of the result; the content has ended.
    void Finish(ReplacedOutput& out);
    // The same, with the whole result appended to one string.
    void Feed(std::string_view piece, std::string& out);
    void Finish(std::string& out);
    // Occurrences replaced so far.
    std::size_t Count() const;
    // Bytes looked at so far, by the search, the double-byte check and the border table:
    // the measure of the linear bound that does not depend on the machine's speed.
    std::size_t BytesExamined() const { return bytes_examined_; }

  private:
    struct Round;
    friend struct Round;
    std::size_t LeastRound() const;
    std::string_view SettleCarried(std::string_view piece, ReplacedOutput& out);
    void Process(std::string_view buffer, bool last, ReplacedOutput& out);

    const std::string find_;
    const std::string replacement_;
    const MatchRule rule_;
    std::unique_ptr<SearchState> search_;
    std::string pending_;             // bytes not yet settled, the start of the next round
    std::size_t pending_offset_ = 0;  // where pending_ starts in the whole content
    // The run of lead bytes just before pending_, counted back no further than the resume
    // point; zero when the resume point is where pending_ starts.
    std::size_t lead_run_at_pending_ = 0;
    std::string joined_;    // the bytes carried into a piece and its start, a round of their own
    bool cut_off_ = false;  // the cut-off has passed: the rest is copied unchanged
    std::size_t count_ = 0;
    std::size_t bytes_examined_ = 0;
};

}  // namespace quorvex
