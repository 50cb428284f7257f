/*
 * Turns the loss counts of one file's export into warning lines led by the file's path, and into a
 * single total. A count of zero adds no line, so an export without losses gives an empty list.
 */
#include "loss_warnings.h"

#include "pump/loss_refusal.h"
#include "text/encoding.h"

namespace quorvex::cli {

std::vector<std::string> LossWarnings(const std::string& path, const FileReport& report,
                                      const CodePage& ansi) {
    const ConversionLosses& losses = report.losses;
    std::vector<std::string> lines;
    if (losses.undecodable > 0) {
        // Names the encoding the report's kind stands for, while the two warnings below name the
        // code page `ansi`.
        lines.push_back(path + ": " +
                        UndecodableText(losses.undecodable, Encoding::Of(report.kind, ansi)) +
                        " and became the replacement character");
    }
    if (losses.substituted > 0) {
        lines.push_back(path + ": " + UnrepresentableText(losses.substituted, ansi) + " and " +
                        (losses.substituted == 1 ? "was" : "were") + " written as \"?\"");
    }
    if (losses.best_fit > 0) {
        lines.push_back(path + ": " + UnrepresentableText(losses.best_fit, ansi) + " and " +
                        (losses.best_fit == 1 ? "was" : "were") + " written as a similar one");
    }
    return lines;
}

std::uint64_t LostCount(const FileReport& report) {
    // Undecodable input is a separate count, added so that it shows in the total too.
    return report.losses.Unrepresentable() + report.losses.undecodable;
}

}  // namespace quorvex::cli
