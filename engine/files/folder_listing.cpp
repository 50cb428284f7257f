/*
 * Reads a folder with raw getdents64 calls and turns the kernel's packed records into a sorted
 * vector. A record's own type is used where it has one; otherwise the entry is looked up by name,
 * relative to the folder's descriptor. The descriptor's read position carries the listing from
 * call to call, so a second listing through the same descriptor finds nothing more unless it is
 * rewound.
 */
#include "files/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/stream_errors.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

// Records of about 32 KiB a call, as readdir() asks for.
constexpr std::size_t kRecordsPerCall = 32 * 1024 / sizeof(struct dirent64);

EntryType TypeOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryType::Folder;
    }
    return S_ISREG(mode) ? EntryType::RegularFile : EntryType::Other;
}

// Nothing when the entry is gone since it was listed.
std::optional<EntryType> LookUpType(int folder, const char* name, const std::string& path) {
    struct stat status {};
    // Not following links makes a link to a folder come out as Other, just as DT_LNK does in
    // TypeOf.
    if (Sys().fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return TypeOfMode(status.st_mode);
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throw OpenError(path, errno);
}

std::optional<EntryType> TypeOf(int folder, const struct dirent64& entry, const std::string& path) {
    switch (entry.d_type) {
        case DT_DIR:
            return EntryType::Folder;
        case DT_REG:
            return EntryType::RegularFile;
        case DT_UNKNOWN:
            return LookUpType(folder, entry.d_name, path);
        default:
            return EntryType::Other;
    }
}

bool IsDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Adds the entries of one buffer of records to `entries`.
void TakeRecords(int folder, const char* records, std::size_t size, const std::string& path,
                 std::vector<FolderEntry>& entries) {
    for (std::size_t at = 0; at < size;) {
        const auto& entry = *reinterpret_cast<const struct dirent64*>(records + at);
        // Records vary in length: lengths of 24 and 32 put the next ones at 24 and 56. Stepping on
        // before the skip below keeps "." from looping forever.
        at += entry.d_reclen;
        if (IsDotOrDotDot(entry.d_name)) {
            continue;
        }
        if (const std::optional<EntryType> type = TypeOf(folder, entry, path)) {
            entries.push_back({entry.d_name, *type});
        }
    }
}

}  // namespace

std::vector<FolderEntry> ListFolder(int folder, const std::string& path) {
    std::vector<FolderEntry> entries;
    // The element type gives the records their alignment; one element may hold several short
    // records.
    std::vector<struct dirent64> buffer(kRecordsPerCall);
    for (;;) {
        const ssize_t got =
            Sys().getdents64(folder, buffer.data(), buffer.size() * sizeof(struct dirent64));
        if (got < 0) {
            throw OpenError(path, errno);
        }
        if (got == 0) {
            break;
        }
        TakeRecords(folder, reinterpret_cast<const char*>(buffer.data()),
                    static_cast<std::size_t>(got), path, entries);
    }
    // The kernel promises no order; bytewise, "Z" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace quorvex
