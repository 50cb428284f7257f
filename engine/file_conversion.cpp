#include "file_conversion.h"

#include <unistd.h>

#include <cerrno>

#include "backup.h"
#include "export_content.h"
#include "output_file.h"
#include "source_file.h"
#include "stream_errors.h"

namespace quorvex {

FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi) {
    SourceFile source = ReadSourceFile(path);
    FileReport report{source.kind,
                      ReplaceInContent(source.content, source.kind, settings.texts, ansi)};
    OutputBytes output = ExportContent(std::move(source.content), source.kind, settings.format, ansi);

    // A file the user may not write is refused before its backup is made.
    if (::access(path.c_str(), W_OK) != 0) {
        throw CreateError(path, errno);
    }
    const bool backed_up = MoveToBackup(path);
    try {
        // Without a backup, the only copy of the old content is the file being replaced.
        WriteOutputFile(path, output, source.ownership, /*durable=*/!backed_up);
    } catch (...) {
        if (backed_up) {
            MoveBackFromBackup(path);
        }
        throw;
    }
    return report;
}

FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi) {
    SourceFile source = ReadSourceFile(path);
    return {source.kind, ReplaceInContent(source.content, source.kind, settings.texts, ansi)};
}

}  // namespace quorvex
