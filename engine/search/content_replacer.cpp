#include "search/content_replacer.h"

#include <algorithm>

namespace quorvex {

std::uint64_t ReplacedOutput::Produced() const {
    const std::size_t in_place =
        cursor_ != nullptr ? static_cast<std::size_t>(cursor_ - first_) : 0;
    return passed_on_ + (buffer_ != nullptr ? buffer_->size() : 0) + in_place;
}

// Doubles the buffer as a string would grow, but never past the limit: the buffers passed
// on are kept for reuse, and room beyond the limit would be address space held for nothing.
void ReplacedOutput::AppendBeyondRoom(std::string_view bytes) {
    const auto grow = [this](std::size_t size) {
        if (size > buffer_->capacity()) {
            buffer_->reserve(std::min(limit_, std::max(size, 2 * buffer_->capacity())));
        }
    };
    while (buffer_->size() + bytes.size() > limit_) {
        const std::size_t room = buffer_->size() < limit_ ? limit_ - buffer_->size() : 0;
        grow(buffer_->size() + room);
        buffer_->append(bytes.substr(0, room));
        bytes.remove_prefix(room);
        passed_on_ += buffer_->size();
        flush_(*buffer_);
        buffer_->clear();
    }
    grow(buffer_->size() + bytes.size());
    buffer_->append(bytes);
}

void ReplacedOutput::HandOn() {
    if (buffer_ == nullptr || buffer_->empty()) {
        return;
    }
    passed_on_ += buffer_->size();
    flush_(*buffer_);
    buffer_->clear();
}

// The result goes in place only when it is the next thing the output holds: nothing waits
// in the buffer, and the bytes carried fit in the room in front of the piece.
void ReplacedOutput::PieceStarts(const char* piece, std::size_t carried) {
    if (piece_ == nullptr || cursor_ != nullptr || left_piece_) {
        return;
    }
    if (piece != piece_->data() || carried > piece_->RoomBefore() || !buffer_->empty()) {
        left_piece_ = true;
        return;
    }
    first_ = piece_->data() - carried;
    cursor_ = first_;
}

void ReplacedOutput::LeavePiece() {
    const std::string_view done(first_, static_cast<std::size_t>(cursor_ - first_));
    first_ = nullptr;
    cursor_ = nullptr;
    left_piece_ = true;
    Append(done);
}

ByteBuffer& ReplacedOutput::TakeWorked() {
    ByteBuffer* piece = piece_;
    piece_ = nullptr;
    left_piece_ = false;
    if (cursor_ == nullptr) {
        return *buffer_;
    }
    piece->Bound(first_, cursor_);
    passed_on_ += piece->size();
    first_ = nullptr;
    cursor_ = nullptr;
    return *piece;
}

void ContentReplacer::Feed(std::string_view piece, std::string& out) {
    ByteBuffer result;
    ReplacedOutput whole(result);
    Feed(piece, whole);
    out.append(result.view());
}

void ContentReplacer::Finish(std::string& out) {
    ByteBuffer result;
    ReplacedOutput whole(result);
    Finish(whole);
    out.append(result.view());
}

}  // namespace quorvex
