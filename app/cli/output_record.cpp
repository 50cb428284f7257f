/*
 * Builds each record as one string, which PrintRecord then writes and flushes as a unit.
 */
#include "output_record.h"

namespace quorvex::cli {
namespace {

// The backslash is escaped too, so that a newline in a path, written \n, differs from a real
// backslash followed by n, written \\n.
std::string EscapedPath(std::string_view path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (char byte : path) {
        switch (byte) {
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            default:
                escaped += byte;
        }
    }
    return escaped;
}

}  // namespace

std::string OutputRecord(std::string_view head, std::string_view path, bool nul_ended) {
    // The head is not escaped: the dry run passes tabs in it to form further columns.
    std::string record(head);
    record += '\t';
    if (nul_ended) {
        record += path;
        record += '\0';
    } else {
        record += EscapedPath(path);
        record += '\n';
    }
    return record;
}

}  // namespace quorvex::cli
