#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"

namespace quorvex {

// Bytes appended in order and read back in order, kept in memory up to a limit and beyond it
// in an unnamed temporary file (in $TMPDIR, else /tmp), so that a text of any length costs
// the same memory: what a diff's hunk needs, whose header can only be written once its last
// line is known.
class SpillBuffer {
  public:
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{4} << 20;

    explicit SpillBuffer(std::size_t memory_limit = kDefaultMemoryLimit)
        : memory_limit_(memory_limit) {}

    void Append(std::string_view bytes) {
        if (memory_.size() + bytes.size() <= memory_limit_) {
            memory_.append(bytes);
            return;
        }
        Spill(bytes);
    }
    std::uint64_t size() const { return in_file_ + memory_.size(); }
    bool empty() const { return size() == 0; }
    bool Spilled() const { return in_file_ > 0; }

    // Lets `copy_file` take the bytes in the file (its descriptor and how many, from its
    // start) without reading them in, unless it returns false.
    using CopyFile = std::function<bool(int fd, std::uint64_t size)>;

    // Hands every byte to `take`, in order, a piece at a time; those in the file to
    // `copy_file` first, when it is given.
    void ForEachPiece(const std::function<void(std::string_view)>& take,
                      const CopyFile& copy_file = {}) const;
    // Empties it. The temporary file is kept, its pages overwritten by the next bytes
    // (cheaper than giving them back and taking new ones); it goes with the buffer.
    void Clear();

  private:
    // Moves what memory holds, and `bytes`, into the file.
    void Spill(std::string_view bytes);
    void WriteToFile(std::string_view bytes);

    std::size_t memory_limit_;
    std::string memory_;  // the bytes after those in the file
    UniqueFd file_;
    std::uint64_t in_file_ = 0;
};

}  // namespace quorvex
