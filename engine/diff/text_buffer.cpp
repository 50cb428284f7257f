#include "diff/text_buffer.h"

#include <cstring>

namespace quorvex {

char* TextBuffer::Room(std::size_t size) {
    if (bytes_.size() - end_ < size && begin_ > 0) {
        // The taken front is given back before the buffer grows.
        std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (bytes_.size() - end_ < size) {
        bytes_.resize(end_ + size);
    }
    return bytes_.data() + end_;
}

void TextBuffer::Append(std::string_view text) {
    if (text.empty()) {
        return;  // an empty view may have no address, which memcpy must not get
    }
    std::memcpy(Room(text.size()), text.data(), text.size());
    Wrote(text.size());
}

void TextBuffer::Consume(std::size_t size) {
    begin_ += size;
    if (begin_ == end_) {
        Clear();
    }
}

}  // namespace quorvex
