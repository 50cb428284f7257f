#pragma once

#include <string>

#include "diff/hunk_part.h"
#include "files/source_file.h"

namespace quorvex {

// A part's content from the file being diffed, on the thread that reads it: mostly what was
// read last, which the file holds for a while; else read again a piece at a time, and parts
// come in order and are mostly close together, so most of those need no read of their own.
class SourceContent final : public PartContent {
  public:
    SourceContent(SourceFile& source, std::size_t piece_size)
        : source_(source), piece_size_(piece_size) {}

    std::string_view Read(std::uint64_t at, std::size_t size) override;

  private:
    SourceFile& source_;
    std::size_t piece_size_;
    std::string window_;
    std::uint64_t window_at_ = 0;  // where window_ begins in the content
};

}  // namespace quorvex
