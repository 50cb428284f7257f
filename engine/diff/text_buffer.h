#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Text appended at the back and taken from the front, as a stream passes through. Writers
// ask for room and write into it directly; the room, once grown, is reused without being
// cleared again, so a decoder's output is written once and copied no more.
class TextBuffer {
  public:
    std::string_view View() const { return {bytes_.data() + begin_, end_ - begin_}; }
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }

    // At least `size` bytes to write at the back; Wrote() then tells how many were.
    char* Room(std::size_t size);
    void Wrote(std::size_t size) { end_ += size; }
    void Append(std::string_view text);
    // Drops the first `size` bytes.
    void Consume(std::size_t size);
    void Clear() { begin_ = end_ = 0; }

  private:
    std::string bytes_;  // its size is the room made so far, never less
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace quorvex
