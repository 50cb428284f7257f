#pragma once

#include <stdexcept>

namespace quorvex {

// A pattern that does not compile, or a replacement that names a group its pattern lacks:
// the run does not begin.
class EPatternError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A content the patterns could not be applied to as asked: a match would need more of it
// at once than is held, a PCRE2 limit was reached, or a replacement has a character the
// content's encoding lacks. The file is left as it was.
class EPatternFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvex
