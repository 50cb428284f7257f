/*
 * Builds the fields of a standard output record: a file's kind with its doubt mark, and the record
 * around a path.
 */
#include "output_record.h"

#include "base/shown_name.h"

namespace quorvex::cli {

std::string KindField(const FileReport& report) {
    std::string field(EncodingKindName(report.kind, report.has_mark));
    if (report.close_call) {
        field += '?';
    }
    return field;
}

std::string OutputRecord(std::string_view head, std::string_view path, bool nul_ended) {
    std::string record(head);
    record += '\t';
    if (nul_ended) {
        record += path;
        // The NUL becomes part of the string and of its size, so a record must be written by size,
        // not as a C string.
        record += '\0';
    } else {
        record += ShownName(path, true);
        record += '\n';
    }
    return record;
}

}  // namespace quorvex::cli
