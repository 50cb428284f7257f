/*
 * Keeps one process-wide table of system calls, which Sys() hands out read-only. It starts as the
 * real calls; a ScopedSystemCalls overwrites it whole, and its destructor assigns back what it
 * saved.
 */
#include "system_calls.h"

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
    // open is variadic, so its address is no plain three-argument function pointer; the mode
    // passed here matters only when the flags create a file.
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.close = ::close;
    calls.fstat = ::fstat;
    calls.stat = ::stat;
    calls.lstat = ::lstat;
    calls.access = ::access;
    calls.flock = ::flock;
    calls.pread = ::pread;
    calls.pwrite = ::pwrite;
    calls.fallocate = ::fallocate;
    calls.ftruncate = ::ftruncate;
    calls.fdatasync = ::fdatasync;
    calls.fchmod = ::fchmod;
    calls.fchown = ::fchown;
    calls.flistxattr = ::flistxattr;
    calls.fgetxattr = ::fgetxattr;
    calls.fsetxattr = ::fsetxattr;
    calls.fremovexattr = ::fremovexattr;
    calls.mkostemp = ::mkostemp;
    calls.link = ::link;
    calls.linkat = ::linkat;
    calls.rename = ::rename;
    calls.renameat2 = ::renameat2;
    calls.unlink = ::unlink;
    return calls;
}

SystemCalls& CallsInUse() {
    // A copy, so that a replacement leaves the table behind RealSystemCalls() unchanged.
    static SystemCalls calls = RealSystemCalls();
    return calls;
}

}  // namespace

const SystemCalls& RealSystemCalls() {
    static const SystemCalls calls = MakeRealSystemCalls();
    return calls;
}

const SystemCalls& Sys() {
    // The reference is to the live table, so one kept by a caller sees later replacements too.
    return CallsInUse();
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) : previous_(CallsInUse()) {
    CallsInUse() = replacement;
}

ScopedSystemCalls::~ScopedSystemCalls() {
    // Scopes must end in reverse order: if A ended before a later B, B would reinstall A's
    // replacement.
    CallsInUse() = previous_;
}

}  // namespace quorvex
