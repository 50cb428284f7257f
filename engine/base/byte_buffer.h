#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvex {

// A buffer for content on its way between a file and the program, laid out for the kernel's
// copy: its bytes start at the same place in a memory page as they stand in the file. The
// copy between the file's cached pages and the buffer then runs page against page; on
// processors like this one a copy whose two sides sit a few bytes apart in their pages is
// several times slower. Room may be kept in front of the bytes, so that a few bytes can be
// put before them without moving them (see ReplacedOutput's work in place). Emptied, it
// keeps its memory for the next piece.
class ByteBuffer {
  public:
    static constexpr std::size_t kPage = 4096;

    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        ByteBuffer gone(std::move(*this));
        swap(other);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return block_ + begin_; }
    const char* data() const { return block_ + begin_; }
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    // Bytes the buffer holds from data() on before it must grow.
    std::size_t capacity() const { return capacity_ > begin_ ? capacity_ - begin_ : 0; }
    // Bytes of room in front of data().
    std::size_t RoomBefore() const { return begin_; }
    std::string_view view() const { return {data(), size()}; }

    // Empties the buffer and decides where its bytes will begin: at `offset` modulo the page
    // size, with at least `before` bytes of room in front.
    void Place(std::uint64_t offset, std::size_t before = 0);
    // Empties it where it is placed.
    void clear() { end_ = begin_; }
    // Makes room for `size` bytes from data() on, keeping the bytes and the place.
    void reserve(std::size_t size);
    // Sets the number of bytes; bytes added are not set to anything.
    void resize(std::size_t size) {
        reserve(size);
        end_ = begin_ + size;
    }
    void append(std::string_view bytes);
    // Room for `more` bytes after the last (grown as a string grows, so that many small
    // additions cost linear time); returns where they go. Extend() then counts those written.
    char* RoomAfter(std::size_t more);
    void Extend(std::size_t written) { end_ += written; }
    // Makes the bytes those from `first` to `last`, which lie in the buffer's memory (the
    // room in front included).
    void Bound(const char* first, const char* last);

    void swap(ByteBuffer& other) noexcept;

  private:
    char* block_ = nullptr;  // page-aligned
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace quorvex
