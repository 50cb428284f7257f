/*
 * Keeps XDG_RUNTIME_DIR pointing at a usable folder while a RuntimeFolder lives. The constructor
 * leaves a usable setting alone, or else makes a folder and sets the variable; the destructor
 * undoes both. The environment belongs to the whole process, so construct this before anything
 * reads the variable or starts threads.
 */
#include "runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as UsableRuntimeFolder demands an absolute path.
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// Makes the new folder, owner only whatever the umask, or nothing.
std::optional<std::string> MakeOwnFolder() {
    std::string name =
        TemporaryFolder() + "/quorvex-runtime-" + std::to_string(::geteuid()) + "-XXXXXX";
    // Replaces the X's in place, so `name` holds the real path from here on.
    if (::mkdtemp(name.data()) == nullptr) {
        return std::nullopt;
    }
    const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool owner_only = folder >= 0 && ::fchmod(folder, kOwnerOnly) == 0;
    if (folder >= 0) {
        ::close(folder);
    }
    if (!owner_only || !UsableRuntimeFolder(name.c_str())) {
        ::rmdir(name.c_str());
        return std::nullopt;
    }
    return name;
}

}  // namespace

bool UsableRuntimeFolder(const char* path) {
    struct stat status {};
    // lstat does not follow a link at the path itself, so a link to a folder fails S_ISDIR. The
    // mode must be exactly 0700: 0750 fails, and so does 01700.
    return path != nullptr && path[0] == '/' && ::lstat(path, &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & ALLPERMS) == kOwnerOnly;
}

RuntimeFolder::RuntimeFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (UsableRuntimeFolder(set)) {
        return;
    }
    if (set != nullptr) {
        // Copied before setenv, which may invalidate the pointer from getenv.
        previous_ = set;
    }
    // On failure `made_` stays empty, the variable keeps its value and the destructor does
    // nothing.
    made_ = MakeOwnFolder();
    if (made_) {
        ::setenv("XDG_RUNTIME_DIR", made_->c_str(), 1);
    }
}

RuntimeFolder::~RuntimeFolder() {
    if (!made_) {
        return;
    }
    if (previous_) {
        ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Links inside are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(*made_, ignored);
}
