#include "pump/write_output.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/stream_errors.h"
#include "files/file_io.h"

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
    : path_(path), source_(source), exporter_(source.encoding, format, ansi) {}

void ExportedOutput::CompareWithSource() {
    same_.emplace(source_.Descriptor(), static_cast<std::uint64_t>(source_.Status().st_size));
}

void ExportedOutput::Take(ByteBuffer& content, bool last) {
    if (exporter_.KeepsBytes()) {
        Write(content);
        return;
    }
    converted_.Place(NextOffset());
    exporter_.Convert(content.view(), last, converted_);
    content.clear();
    Write(converted_);
}

std::uint64_t ExportedOutput::NextOffset() const {
    return produced_ + (mark_produced_ ? 0 : exporter_.Mark().size());
}

void ExportedOutput::Write(ByteBuffer& bytes) {
    if (!mark_produced_) {
        mark_produced_ = true;
        ByteBuffer mark;
        mark.append(exporter_.Mark());
        Write(mark);
    }
    produced_ += bytes.size();
    if (!file_ && same_) {
        same_->Compare(bytes.view());
        if (same_->SameSoFar()) {
            held_ += bytes.size();
            bytes.clear();
            return;
        }
    }
    if (!file_) {
        Open();
    }
    file_->Take(bytes);
}

// The bytes held back are the file's first bytes: they are copied from it.
void ExportedOutput::Open() {
    file_ = std::make_unique<OutputFile>(path_, source_, WritesBehind(source_));
    // Only a large file gains from being laid out in one go; for a small one the call
    // costs more than it saves.
    if (WritesBehind(source_)) {
        file_->Reserve(EstimatedSize(source_, exporter_));
    }
    ByteBuffer copy;
    for (std::uint64_t offset = 0; offset < held_;) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, held_ - offset));
        copy.Place(offset);
        copy.resize(length);
        if (!ReadExactlyAt(source_.Descriptor(), copy.data(), length, static_cast<off_t>(offset))) {
            throw ReadError(path_, errno);
        }
        file_->Take(copy);
        offset += length;
    }
}

void ExportedOutput::Complete() {
    if (!file_) {
        ByteBuffer nothing;
        Write(nothing);  // the mark, when the content was empty
        if (!file_) {
            Open();  // the output was the file's start, and the file is longer
        }
    }
    file_->Complete();
    converted_ = ByteBuffer();
}

void ExportedOutput::Finish() {
    Complete();
    file_->Commit();
}

std::unique_ptr<ExportedOutput> WriteOutput(const std::string& path, const SourceFile& source,
                                            ExportFormat format, const CodePage& ansi) {
    return std::make_unique<ExportedOutput>(path, source, format, ansi);
}

}  // namespace quorvex
