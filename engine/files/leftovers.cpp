#include "files/leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <mutex>
#include <set>
#include <string>

#include "base/stream_errors.h"
#include "files/file_status.h"
#include "files/folder_listing.h"
#include "files/own_file_names.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"

namespace quorvex {
namespace {

// Each folder is looked through once: leftovers do not appear while the folder is at work.
bool FirstTimeFor(const std::string& folder_path) {
    static std::mutex mutex;
    static std::set<std::string> done;
    std::lock_guard lock(mutex);
    return done.insert(folder_path).second;
}

void RemoveIfNobodys(int folder, const std::string& name) {
    const UniqueFd file(Sys().openat(folder, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    struct stat opened {};
    if (!file.valid() || Sys().fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        Sys().flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    struct stat now {};
    if (Sys().fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(now, opened)) {
        Sys().unlinkat(folder, name.c_str(), 0);
    }
}

}  // namespace

void RemoveLeftoversOnce(int folder, const std::string& folder_path) {
    if (!FirstTimeFor(folder_path)) {
        return;
    }
    // The folder may be held only as a place (O_PATH): listing it takes a descriptor of its
    // own.
    const UniqueFd listing(Sys().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!listing.valid()) {
        return;
    }
    try {
        for (const FolderEntry& entry : ListFolder(listing.get(), "")) {
            if (entry.type == EntryType::RegularFile && IsTemporaryName(entry.name) &&
                entry.name.size() == kTemporaryNamePrefix.size() + kTemporaryNameLetters) {
                RemoveIfNobodys(listing.get(), entry.name);
            }
        }
    } catch (const EStreamError&) {
        // A folder that cannot be listed has its leftovers left: the conversion will say
        // what is wrong with it, if anything.
    }
}

}  // namespace quorvex
