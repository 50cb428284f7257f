/*
 * Supplies the settings-dependent steps of a file's conversion by handing the run's texts and
 * output format to free functions.
 */
#include "run/file_steps.h"

namespace quorvex {

FixedSteps::FixedSteps(const ConversionSettings& settings, const CodePage& ansi)
    : FileSteps(ansi), settings_(settings) {
    unmarked = settings.unmarked;
}

std::unique_ptr<StreamReplacer> FixedSteps::ReplaceInContent(const Encoding& encoding) {
    // The qualification is needed: the bare name would find this method itself.
    return quorvex::ReplaceInContent(encoding, settings_.texts);
}

std::unique_ptr<ExportedOutput> FixedSteps::WriteOutput(const std::string& path,
                                                        const SourceFile& source) {
    return quorvex::WriteOutput(path, source, settings_.format, Ansi());
}

}  // namespace quorvex
