/*
 * Keeps the content between begin_ and end_ in one page-aligned block. Place() only sets the
 * offsets; memory comes with reserve(), which counts from begin_ and so covers the room in front.
 */
#include "base/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace quorvex {
namespace {

std::size_t WholePages(std::size_t size) {
    // Rounds up: 1 gives 4096, 4097 gives 8192, 0 stays 0.
    return (size + ByteBuffer::kPage - 1) / ByteBuffer::kPage * ByteBuffer::kPage;
}

}  // namespace

ByteBuffer::~ByteBuffer() {
    std::free(block_);
}

void ByteBuffer::Place(std::uint64_t offset, std::size_t before) {
    // Whole pages in front leave the place in the page unchanged: offset 5000 with 10 before gives
    // 4096 + 904 = 5000.
    begin_ = WholePages(before) + static_cast<std::size_t>(offset % kPage);
    end_ = begin_;
}

void ByteBuffer::reserve(std::size_t size) {
    if (begin_ + size <= capacity_) {
        return;
    }
    const std::size_t capacity = WholePages(begin_ + size);
    auto* block = static_cast<char*>(std::aligned_alloc(kPage, capacity));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (!empty()) {
        // Copied to the same begin_, which keeps the alignment; bytes in front of it are not
        // carried over.
        std::memcpy(block + begin_, data(), this->size());
    }
    std::free(block_);
    block_ = block;
    capacity_ = capacity;
}

char* ByteBuffer::RoomAfter(std::size_t more) {
    const std::size_t size = this->size() + more;
    if (size > capacity()) {
        reserve(std::max(size, 2 * capacity()));
    }
    return block_ + end_;
}

void ByteBuffer::append(std::string_view bytes) {
    if (bytes.empty()) {
        return;  // an empty view may have no address
    }
    // The bytes must not lie in this buffer, as growing frees the old block.
    std::memcpy(RoomAfter(bytes.size()), bytes.data(), bytes.size());
    end_ += bytes.size();
}

void ByteBuffer::Bound(const char* first, const char* last) {
    begin_ = static_cast<std::size_t>(first - block_);
    end_ = static_cast<std::size_t>(last - block_);
}

void ByteBuffer::swap(ByteBuffer& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(capacity_, other.capacity_);
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
}

}  // namespace quorvex
