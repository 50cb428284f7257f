/*
 * Reads one rules file whole or not at all. The name is opened once, and the checks of type, owner
 * and size look at that descriptor, so they concern the very file that is read. A file passed over
 * gives an empty string, as a missing one does.
 */
#include "walk/rules_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "files/unique_fd.h"
#include "walk/regular_file.h"

namespace quorvex {
namespace {

void Warn(const WalkWarning& warn, const std::string& path, const std::string& why) {
    // Calling an empty std::function would throw, so without a callback the message is dropped.
    if (warn) {
        warn("\"" + path + "\" is " + why + ": the rules in it are not applied");
    }
}

}  // namespace

std::string ReadRulesFile(int folder, const std::string& name, const std::string& path,
                          RulesLink links, const WalkWarning& warn, std::optional<uid_t> owner) {
    const int no_follow = links == RulesLink::Refused ? O_NOFOLLOW : 0;
    const UniqueFd file(Sys().openat(folder, name.c_str(),
                                     O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | no_follow, 0));
    if (!file.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        // Where links are followed, ELOOP means a chain of links that does not resolve, and is
        // thrown below.
        if (errno == ELOOP && links == RulesLink::Refused) {
            Warn(warn, path, "a symbolic link");
            return {};
        }
        throw OpenError(path, errno);
    }
    struct stat status {};
    if (Sys().fstat(file.get(), &status) != 0) {
        throw OpenError(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        Warn(warn, path, "no regular file");
        return {};
    }
    if (owner && status.st_uid != *owner) {
        Warn(warn, path,
             "of user " + std::to_string(status.st_uid) + ", not of the work tree's owner");
        return {};
    }
    if (static_cast<std::size_t>(status.st_size) > kMaxRulesFileSize) {
        Warn(warn, path, "larger than 1 MiB");
        return {};
    }
    // One byte more than allowed is asked for, so that growth since the fstat shows: 1048577 bytes
    // are refused, 1048576 are taken.
    std::string content = ReadStart(file.get(), kMaxRulesFileSize + 1, path);
    if (content.size() > kMaxRulesFileSize) {
        Warn(warn, path, "larger than 1 MiB");
        return {};
    }
    return content;
}

}  // namespace quorvex
