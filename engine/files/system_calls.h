#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quorvex {

// Every system call that lists a folder or reads, backs up or writes a file goes through this
// table, so that a test can make any one of them fail (or come up short) and prove that no
// file is lost. Names are looked up relative to the folder handle of the file being
// converted; only the folder itself is opened by path.
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*close)(int fd);
    // A second descriptor of the same open file (close-on-exec): what one holds, such as a
    // lock, stays while the other is closed.
    int (*dup)(int fd);
    int (*fstat)(int fd, struct stat* status);
    int (*fstatat)(int folder, const char* name, struct stat* status, int flags);
    int (*lstat)(const char* path, struct stat* status);
    // Returns a path made with malloc(), for free(); nullptr, with errno, on failure.
    char* (*realpath)(const char* path, char* resolved);
    int (*faccessat)(int folder, const char* name, int mode, int flags);
    int (*flock)(int fd, int operation);
    int (*statx)(int folder, const char* name, int flags, unsigned mask, struct statx* status);
    ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t size, off_t offset);
    ssize_t (*copy_file_range)(int from_fd, off_t* from_offset, int to_fd, off_t* to_offset,
                               std::size_t size, unsigned flags);
    int (*fallocate)(int fd, int mode, off_t offset, off_t length);
    int (*ftruncate)(int fd, off_t length);
    int (*fdatasync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    ssize_t (*flistxattr)(int fd, char* names, std::size_t size);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
    int (*renameat2)(int from_folder, const char* from, int to_folder, const char* to,
                     unsigned flags);
    int (*unlinkat)(int folder, const char* name, int flags);
    // A folder's entries, as many as fit in `buffer` (struct dirent64 records); 0 at the end.
    ssize_t (*getdents64)(int folder, void* buffer, std::size_t size);
};

// The operating system's own calls.
const SystemCalls& RealSystemCalls();

// The calls in use: the real ones unless a test put others in their place.
const SystemCalls& Sys();

// Puts other calls in place for as long as it lives (tests only; not while a conversion runs).
class ScopedSystemCalls {
  public:
    explicit ScopedSystemCalls(const SystemCalls& replacement);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

  private:
    SystemCalls previous_;
};

}  // namespace quorvex
