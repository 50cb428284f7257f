#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "search/matcher.h"
#include "text/code_page.h"
#include "text/encoding_kind.h"

namespace quorvex {

// The search text and its replacement, as the user typed them.
struct SearchTexts {
    std::u16string find;
    std::u16string replacement;
};

// The replacing stage for content of the given kind: replaces every occurrence of the
// search text in the content fed to it. The texts are first encoded as the content is: in
// the ANSI code page for ANSI content (with the double-byte check), in UTF-8 for UTF-8
// content, in UTF-16LE for UTF-16LE content (whole code units only). A search text the
// encoding cannot hold cannot occur; a replacement text it cannot hold throws
// EEncodingError, before any content is read.
std::unique_ptr<StreamReplacer> ReplaceInContent(EncodingKind kind, const SearchTexts& texts,
                                                 const CodePage& ansi);

// The same on a whole content in memory; returns how many occurrences were replaced.
std::size_t ReplaceInContent(std::string& content, EncodingKind kind, const SearchTexts& texts,
                             const CodePage& ansi);

}  // namespace quorvex
