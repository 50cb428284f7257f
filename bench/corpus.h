#pragma once

#include <cstddef>
#include <string>

#include "text/encoding.h"

namespace quorvex::bench {

// The sample Chinese text (UTF-8, our own writing), repeated to `bytes` bytes in `encoding`
// (a code page or UTF-8). Cut at a line end.
std::string RepeatedSample(std::size_t bytes, const Encoding& encoding);

}  // namespace quorvex::bench
