#pragma once

#include <string>

#include "text/chunk_converter.h"
#include "text/encoding.h"
#include "text/export_content.h"

namespace quorvex {

// Why a file whose export would lose something is refused, for ELossError: how many
// characters the target code page lacks and how many byte sequences were no text in the
// source's encoding, with the line of the first loss (and its character, when it is one).
std::string LossRefusalReason(const ConversionLosses& losses,
                              const ContentExporter::LossPlace& first, const Encoding& source,
                              const CodePage& ansi);

}  // namespace quorvex
