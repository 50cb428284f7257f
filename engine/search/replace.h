#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "search/matcher.h"
#include "text/encoding.h"

namespace quorvex {

// The search text and its replacement, as the user typed them.
struct SearchTexts {
    std::u16string find;
    std::u16string replacement;
};

// The replacing stage for content in `encoding`: replaces every occurrence of the search
// text in the content fed to it. The texts are first encoded as the content is: in the
// code page for ANSI text (with the double-byte check), in UTF-8 for UTF-8 content, in
// UTF-16LE for UTF-16LE content (whole code units only). A search text the encoding cannot
// hold cannot occur; a replacement text it cannot hold throws EEncodingError, before any
// content is read.
std::unique_ptr<StreamReplacer> ReplaceInContent(const Encoding& encoding,
                                                 const SearchTexts& texts);

}  // namespace quorvex
