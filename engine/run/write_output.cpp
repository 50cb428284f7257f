#include "run/write_output.h"

#include <thread>

namespace quorvex {
namespace {

// A thread of its own pays off for a file of several pieces on a machine with more than
// one core; for small files starting it would cost more than it saves.
bool WritesBehind(const SourceFile& source) {
    static const bool several_cores = std::thread::hardware_concurrency() > 1;
    return several_cores && source.ContentSize() > 2 * kPieceSize;
}

// Kept content is as long as it was (unless the replacement differs in length); converted
// text grows by about half at most for Chinese text into UTF-8, and shrinks otherwise.
std::uint64_t EstimatedSize(const SourceFile& source, const ContentExporter& exporter) {
    const std::uint64_t content = source.ContentSize();
    return exporter.Mark().size() + (exporter.KeepsBytes() ? content : content + content / 2);
}

}  // namespace

ExportedOutput::ExportedOutput(const std::string& path, const SourceFile& source,
                               ExportFormat format, const CodePage& ansi)
    : source_(source),
      exporter_(source.encoding, format, ansi),
      file_(path, source, WritesBehind(source)) {
    // Only a large file gains from being laid out in one go; for a small one the call
    // costs more than it saves.
    if (WritesBehind(source)) {
        file_.Reserve(EstimatedSize(source, exporter_));
    }
    file_.Write(exporter_.Mark());
}

void ExportedOutput::CompareWithSource() {
    same_.emplace(source_.Descriptor(), static_cast<std::uint64_t>(source_.Status().st_size));
    same_->Compare(exporter_.Mark());
}

void ExportedOutput::Take(std::string& content, bool last) {
    if (exporter_.KeepsBytes()) {
        Write(content);
        return;
    }
    exporter_.Convert(content, last, converted_);
    content.clear();
    Write(converted_);
}

void ExportedOutput::Write(std::string& bytes) {
    if (same_) {
        same_->Compare(bytes);
    }
    file_.Take(bytes);
}

void ExportedOutput::Complete() {
    file_.Complete();
    converted_ = std::string();
}

void ExportedOutput::Finish() {
    file_.Commit();
}

std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path, const SourceFile& source,
                                            ExportFormat format, const CodePage& ansi) {
    return std::make_unique<ExportedOutput>(path, source, format, ansi);
}

}  // namespace quorvex
