#include "files/listed_folders.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <memory>

#include "base/stream_errors.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

FileIdentity IdentityOf(const struct statx& status) {
    return {makedev(status.stx_dev_major, status.stx_dev_minor),
            static_cast<ino_t>(status.stx_ino)};
}

}  // namespace

ListedFolders::Looked ListedFolders::Open(const std::string& folder_path,
                                          const std::string& listed) {
    Looked looked{};
    // The path looked up now, as an open of it would look it up: where it leads to the
    // folder held, that folder is the one the open would have found.
    if (folder_ && folder_path == path_ &&
        Sys().statx(AT_FDCWD, folder_path.c_str(), 0, kFolderStatusMask, &looked.status) == 0 &&
        IdentityOf(looked.status) == identity_) {
        looked.folder = folder_;
        return looked;
    }
    auto folder = std::make_shared<const UniqueFd>(
        Sys().open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!folder->valid()) {
        throw OpenError(listed, errno);
    }
    // The folder's own status, from its handle: what the next file's lookup must find.
    if (Sys().statx(folder->get(), "", AT_EMPTY_PATH, kFolderStatusMask, &looked.status) != 0) {
        throw OpenError(listed, errno);
    }
    path_ = folder_path;
    folder_ = folder;
    identity_ = IdentityOf(looked.status);
    looked.folder = std::move(folder);
    return looked;
}

}  // namespace quorvex
