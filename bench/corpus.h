#pragma once

#include <cstddef>
#include <string>

namespace quorvex::bench {

// The sample Chinese text (UTF-8, our own writing), repeated to `bytes` bytes of the given
// encoding: "UTF-8" or a code page's converter name. Cut at a line end.
std::string RepeatedSample(std::size_t bytes, const std::string& encoding);

}  // namespace quorvex::bench
