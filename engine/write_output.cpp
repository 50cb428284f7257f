#include "write_output.h"

#include <thread>

namespace quorvex {
namespace {

// A thread of its own pays off for a file of several pieces on a machine with more than
// one core; for small files starting it would cost more than it saves.
bool WritesBehind(const SourceFile& source) {
    static const bool several_cores = std::thread::hardware_concurrency() > 1;
    return several_cores && source.ContentSize() > 2 * kPieceSize;
}

}  // namespace

ExportedOutput::ExportedOutput(const std::string& path, const SourceFile& source,
                               ExportFormat format, const CodePage& ansi)
    : exporter_(source.kind, format, ansi), file_(path, source.ownership, WritesBehind(source)) {
    file_.Write(exporter_.Mark());
}

void ExportedOutput::Take(std::string& content) {
    if (exporter_.KeepsBytes()) {
        file_.Take(content);
        return;
    }
    exporter_.Convert(content, false, converted_);
    content.clear();
    file_.Take(converted_);
}

void ExportedOutput::Finish() {
    exporter_.Convert({}, true, converted_);
    file_.Take(converted_);
    file_.Commit();
}

std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path, const SourceFile& source,
                                            ExportFormat format, const CodePage& ansi) {
    return std::make_unique<ExportedOutput>(path, source, format, ansi);
}

}  // namespace quorvex
