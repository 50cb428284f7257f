#include "file_conversion.h"

#include <unistd.h>

#include <cerrno>

#include "output_file.h"
#include "stream_errors.h"

namespace quorvex {

void BackUpAndWrite(const std::string& path, const OutputBytes& output,
                    const FileOwnership& ownership) {
    if (::access(path.c_str(), W_OK) != 0) {
        throw CreateError(path, errno);
    }
    WriteWithBackup(path, output, ownership);
}

FileReport ConvertFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi) {
    SourceFile source = ReadSourceFile(path, settings.unmarked);
    FileReport report{source.kind, source.has_mark,
                      ReplaceInContent(source.content, source.kind, settings.texts, ansi)};
    BackUpAndWrite(path,
                   ExportContent(std::move(source.content), source.kind, settings.format, ansi),
                   source.ownership);
    return report;
}

FileReport PreviewFile(const std::string& path, const ConversionSettings& settings,
                       const CodePage& ansi) {
    SourceFile source = ReadSourceFile(path, settings.unmarked);
    return {source.kind, source.has_mark,
            ReplaceInContent(source.content, source.kind, settings.texts, ansi)};
}

}  // namespace quorvex
