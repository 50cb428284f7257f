#include "pump/file_steps.h"

namespace quorvex {

FixedSteps::FixedSteps(const ConversionSettings& settings, const CodePage& ansi)
    : FileSteps(ansi), settings_(settings), filter_(settings.texts, ansi) {
    unmarked = settings.unmarked;
    strict = settings.strict;
}

std::unique_ptr<ContentReplacer> FixedSteps::ReplaceInContent(const Encoding& encoding) {
    return quorvex::ReplaceInContent(encoding, settings_.texts);
}

std::unique_ptr<ExportedOutput> FixedSteps::WriteOutput(const std::string& path,
                                                        const SourceFile& source) {
    return quorvex::WriteOutput(path, source, settings_.format, Ansi());
}

// The UTF-8 byte-order mark is not written back, so such a file always changes.
bool FixedSteps::LeavesAlone(std::string_view content) const {
    return settings_.format == ExportFormat::Keep && ByteOrderMarkAt(content).kind != ekUtf8 &&
           filter_.Usable() && !filter_.MightOccur(content);
}

}  // namespace quorvex
