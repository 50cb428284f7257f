/*
 * Words the refusal from the loss counts, leading with the kind of loss met first, since that is
 * the one whose line is known; the other kind follows after a semicolon when its count is above
 * zero.
 */
#include "pump/loss_refusal.h"

#include "text/code_page.h"
#include "text/transcode.h"

namespace quorvex {
namespace {

// Only 1 takes the singular; 0 reads as plural.
std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string UnrepresentableText(std::uint64_t count, const CodePage& ansi) {
    return Counted(count, "character has", "characters have") + " no equivalent in " + ansi.Label();
}

std::string UndecodableText(std::uint64_t count, const Encoding& source) {
    return Counted(count, "byte sequence is", "byte sequences are") + " not valid " +
           source.Label();
}

std::string LossRefusalReason(const ConversionLosses& losses,
                              const ContentExporter::LossPlace& first, const Encoding& source,
                              const CodePage& ansi) {
    const std::string line = ", the first at line " + std::to_string(first.line);
    if (first.loss.undecodable) {
        std::string reason = UndecodableText(losses.undecodable, source) + line;
        if (losses.Unrepresentable() > 0) {
            reason += "; " + UnrepresentableText(losses.Unrepresentable(), ansi);
        }
        return reason;
    }
    std::string reason = UnrepresentableText(losses.Unrepresentable(), ansi) + line + ": \"" +
                         Utf8FromCodePoint(first.loss.character) + "\"";
    if (losses.undecodable > 0) {
        reason += "; " + UndecodableText(losses.undecodable, source);
    }
    return reason;
}

}  // namespace quorvex
