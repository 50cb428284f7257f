#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "search/content_replacer.h"
#include "text/encoding.h"

namespace quorvex {

// A search text and its replacement, as the user typed them.
struct SearchTexts {
    std::u16string find;
    std::u16string replacement;
};

// The pairs of a run, in the order given. An empty search text finds nothing.
using SearchPairs = std::vector<SearchTexts>;

// The replacing stage for content in `encoding`: replaces every occurrence of each search
// text in the content fed to it, in one pass (see PairsReplacer for which text wins where
// several occur). The texts are first encoded as the content is: in the code page for ANSI
// text (with the double-byte check), in UTF-8 for UTF-8 content, in UTF-16LE or UTF-16BE for
// UTF-16 content of that byte order (whole code units only). A search text the encoding
// cannot hold cannot occur; a replacement text it cannot hold, of a search text it can,
// throws EEncodingError, before any content is read.
std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  const SearchPairs& pairs);

class PatternSet;

// The replacing stage for content in `encoding` that matches `patterns` on its decoded
// text (see PatternReplacer); with `find_only` each match is "replaced" by itself.
std::unique_ptr<ContentReplacer> ReplaceInContent(const Encoding& encoding,
                                                  std::shared_ptr<const PatternSet> patterns,
                                                  bool find_only = false);

}  // namespace quorvex
