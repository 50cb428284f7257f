#pragma once

#include <string>

#include "text/chunk_converter.h"
#include "text/encoding.h"
#include "text/export_content.h"

namespace quorvex {

// "3 characters have no equivalent in code page 936"
std::string UnrepresentableText(std::uint64_t count, const CodePage& ansi);
// "1 byte sequence is not valid code page 936"
std::string UndecodableText(std::uint64_t count, const Encoding& source);

// Why a file whose export would lose something is refused, for ELossError: how many
// characters the target code page lacks and how many byte sequences were no text in the
// source's encoding, with the line of the first loss (and its character, when it is one).
std::string LossRefusalReason(const ConversionLosses& losses,
                              const ContentExporter::LossPlace& first, const Encoding& source,
                              const CodePage& ansi);

}  // namespace quorvex
