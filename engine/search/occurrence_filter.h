#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/replace.h"
#include "text/code_page.h"

namespace quorvex {

// Tells, from a file's bytes alone, that replacing in it replaces nothing, whatever its
// encoding turns out to be: each search text is looked for as the code page, UTF-8,
// UTF-16LE and UTF-16BE encode it, as plain bytes. Looking for the bytes finds at least every
// occurrence the replacer would (the double-byte rule only rejects some), so "none" is
// certain.
class OccurrenceFilter {
  public:
    OccurrenceFilter(const SearchPairs& pairs, const CodePage& ansi);

    // False when the filter cannot vouch for a file: a replacement text the code page
    // cannot hold makes converting an ANSI file fail, found or not, and that must be seen.
    bool Usable() const { return usable_; }
    // True unless `content` holds none of the encodings of any search text.
    bool MightOccur(std::string_view content) const;

  private:
    std::vector<std::string> encodings_;
    bool usable_ = true;
};

}  // namespace quorvex
