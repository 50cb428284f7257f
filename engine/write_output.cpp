#include "write_output.h"

namespace quorvex {

ExportedOutput::ExportedOutput(const std::string& path, const SourceFile& source,
                               ExportFormat format, const CodePage& ansi)
    : exporter_(source.kind, format, ansi), file_(path, source.ownership) {
    file_.Write(exporter_.Mark());
}

void ExportedOutput::Write(std::string_view content) {
    converted_.clear();
    exporter_.Convert(content, false, converted_);
    file_.Write(converted_);
}

void ExportedOutput::Finish() {
    converted_.clear();
    exporter_.Convert({}, true, converted_);
    file_.Write(converted_);
    file_.Commit();
}

std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path, const SourceFile& source,
                                            ExportFormat format, const CodePage& ansi) {
    return std::make_unique<ExportedOutput>(path, source, format, ansi);
}

}  // namespace quorvex
