#include "loss_warnings.h"

#include "text/encoding.h"

namespace quorvex::cli {
namespace {

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> LossWarnings(const std::string& path, const FileReport& report,
                                      const CodePage& ansi) {
    const ConversionLosses& losses = report.losses;
    std::vector<std::string> lines;
    if (losses.undecodable > 0) {
        lines.push_back(path + ": " +
                        Counted(losses.undecodable, "byte sequence is", "byte sequences are") +
                        " not valid " + Encoding::Of(report.kind, ansi).Label() +
                        " and became the replacement character");
    }
    if (losses.substituted > 0) {
        lines.push_back(path + ": " +
                        Counted(losses.substituted, "character has", "characters have") +
                        " no equivalent in " + ansi.Label() + " and " +
                        (losses.substituted == 1 ? "was" : "were") + " written as \"?\"");
    }
    if (losses.best_fit > 0) {
        lines.push_back(path + ": " + Counted(losses.best_fit, "character has", "characters have") +
                        " no equivalent in " + ansi.Label() + " and " +
                        (losses.best_fit == 1 ? "was" : "were") + " written as a similar one");
    }
    return lines;
}

std::uint64_t LostCount(const FileReport& report) {
    return report.losses.Unrepresentable() + report.losses.undecodable;
}

}  // namespace quorvex::cli
