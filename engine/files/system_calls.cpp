/*
 * Holds two tables of call pointers: a constant one with the operating system's functions, and a
 * replaceable copy of it that Sys() hands out. ScopedSystemCalls saves that copy, overwrites it
 * and puts it back on destruction, so nested ones must end in reverse order. The assignment takes
 * no lock, so no other thread may use Sys() meanwhile.
 */
#include "files/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvex {
namespace {

SystemCalls MakeRealSystemCalls() {
    SystemCalls calls{};
    // The system's open and openat are variadic; these lambdas give them the table's fixed
    // signature.
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
        return ::openat(folder, name, flags, mode);
    };
    calls.close = ::close;
    calls.dup = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); };
    calls.fstat = ::fstat;
    calls.fstatat = ::fstatat;
    calls.lstat = ::lstat;
    calls.realpath = ::realpath;
    calls.faccessat = ::faccessat;
    calls.flock = ::flock;
    calls.statx = ::statx;
    calls.pread = ::pread;
    calls.pwrite = ::pwrite;
    calls.copy_file_range = ::copy_file_range;
    calls.fallocate = ::fallocate;
    calls.ftruncate = ::ftruncate;
    calls.fdatasync = ::fdatasync;
    calls.fchmod = ::fchmod;
    calls.fchown = ::fchown;
    calls.flistxattr = ::flistxattr;
    calls.fgetxattr = ::fgetxattr;
    calls.fsetxattr = ::fsetxattr;
    calls.fremovexattr = ::fremovexattr;
    calls.linkat = ::linkat;
    calls.renameat2 = ::renameat2;
    calls.unlinkat = ::unlinkat;
    calls.getdents64 = ::getdents64;
    return calls;
}

SystemCalls& CallsInUse() {
    // Built on first use, so that static initialisers elsewhere can already call Sys().
    static SystemCalls calls = RealSystemCalls();
    return calls;
}

}  // namespace

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = MakeRealSystemCalls();
    return calls;
}

const SystemCalls& Sys() {
    return CallsInUse();
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) : previous_(CallsInUse()) {
    CallsInUse() = replacement;
}

ScopedSystemCalls::~ScopedSystemCalls() {
    CallsInUse() = previous_;
}

}  // namespace quorvex
