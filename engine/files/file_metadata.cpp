#include "files/file_metadata.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/stream_errors.h"
#include "files/posix_acl.h"
#include "files/system_calls.h"

namespace quorvex {
namespace {

struct ExtendedAttribute {
    std::string name;
    std::string value;
};

// A call the file system does not have (FUSE file systems answer ENOSYS). ENOTSUP and
// EOPNOTSUPP are one number on Linux.
bool Unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// A failure that only says the file system or the user's rights do not allow it.
bool NotAllowedOrSupported(int error) {
    return error == EPERM || error == EACCES || Unsupported(error);
}

// Asks `call` for its answer's size, then for the answer; it may grow in between, in which
// case the call reports ERANGE and is asked again. False with errno set on failure.
template <typename Call>
bool ReadGrowing(std::string& answer, Call call) {
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size <= 0) {
            answer.clear();
            return size == 0;
        }
        answer.resize(static_cast<std::size_t>(size));
        const ssize_t read = call(answer.data(), answer.size());
        if (read >= 0) {
            answer.resize(static_cast<std::size_t>(read));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

std::vector<std::string> AttributeNames(int fd, std::string_view path) {
    std::string list;
    if (!ReadGrowing(list, [fd](char* names, std::size_t size) {
            return Sys().flistxattr(fd, names, size);
        })) {
        if (NotAllowedOrSupported(errno)) {
            return {};
        }
        throw WriteError(path, errno);
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.emplace_back(list, start, end - start);
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

// The attributes of the file that the user may read. A name that vanished since the
// listing is left out; so is one the user may not read, unless it is the ACL, without
// which the new file's permission bits could not be made safe.
std::vector<ExtendedAttribute> ReadableAttributes(int fd, std::string_view path) {
    std::vector<ExtendedAttribute> attributes;
    for (std::string& name : AttributeNames(fd, path)) {
        std::string value;
        if (!ReadGrowing(value, [fd, &name](char* bytes, std::size_t size) {
                return Sys().fgetxattr(fd, name.c_str(), bytes, size);
            })) {
            const bool skipped =
                errno == ENODATA || (NotAllowedOrSupported(errno) && name != kAccessAclName);
            if (skipped) {
                continue;
            }
            throw WriteError(path, errno);
        }
        attributes.push_back({std::move(name), std::move(value)});
    }
    return attributes;
}

const ExtendedAttribute* AccessAcl(const std::vector<ExtendedAttribute>& attributes) {
    for (const ExtendedAttribute& attribute : attributes) {
        if (attribute.name == kAccessAclName) {
            return &attribute;
        }
    }
    return nullptr;
}

// Gives the new file the old one's owner and group as far as the user may (giving a file
// away takes privilege, and a group only one the user belongs to); what is refused stays
// the user's own, as on any file the user writes. Returns the setuid and setgid bits that
// still name who the old file named.
mode_t CopyOwner(const struct stat& from, int to_fd, const struct stat& made,
                 std::string_view path) {
    // A file made by its owner, in a folder that gives it the old file's group, has them
    // already.
    if (made.st_uid == from.st_uid && made.st_gid == from.st_gid) {
        return S_ISUID | S_ISGID;
    }
    if (Sys().fchown(to_fd, from.st_uid, from.st_gid) == 0) {
        return S_ISUID | S_ISGID;
    }
    (void)Sys().fchown(to_fd, static_cast<uid_t>(-1), from.st_gid);
    struct stat to {};
    if (Sys().fstat(to_fd, &to) != 0) {
        throw WriteError(path, errno);
    }
    // A setuid program of someone else's, now the user's own, would let anyone who runs it
    // act as the user; the same goes for setgid and the user's group.
    return (to.st_uid == from.st_uid ? S_ISUID : 0) | (to.st_gid == from.st_gid ? S_ISGID : 0);
}

// True when the attribute is on the file, false when the user or the file system does not
// allow it there.
bool SetAttribute(int fd, const ExtendedAttribute& attribute, std::string_view path) {
    if (Sys().fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                        0) == 0) {
        return true;
    }
    if (NotAllowedOrSupported(errno)) {
        return false;
    }
    throw WriteError(path, errno);
}

// A new file in a folder with a default ACL gets an ACL of its own; one the old file did
// not have would give its named users access the old file withheld from them.
void DropInheritedAcl(int fd, std::string_view path) {
    if (Sys().fremovexattr(fd, kAccessAclName) != 0 && errno != ENODATA && !Unsupported(errno)) {
        throw WriteError(path, errno);
    }
}

}  // namespace

void CopyMetadata(int from_fd, const struct stat& from, int to_fd, std::string_view path) {
    // What the new file was made with, so that what it has already is not set again.
    struct stat made {};
    if (Sys().fstat(to_fd, &made) != 0) {
        throw WriteError(path, errno);
    }
    // A change of owner or group clears setuid and setgid, and a change of mode rewrites the
    // ACL's mask: each step must follow the one before.
    const mode_t kept_identity = CopyOwner(from, to_fd, made, path);
    const std::vector<ExtendedAttribute> attributes = ReadableAttributes(from_fd, path);
    const ExtendedAttribute* acl = AccessAcl(attributes);
    mode_t mode = from.st_mode & ((07777 & ~(S_ISUID | S_ISGID)) | kept_identity);
    // Bits safe without the ACL; setting the ACL then brings back what it grants.
    if (acl != nullptr) {
        mode = ModeWithinAcl(mode, acl->value);
    }
    // A file system without permission bits keeps the new file's own, which let only its
    // owner in.
    // A change of owner clears no permission bit the new file was made with (it has no
    // setuid or setgid), so the bits it was made with are still its own here.
    if ((made.st_mode & 07777) != mode && Sys().fchmod(to_fd, mode) != 0 && !Unsupported(errno)) {
        throw WriteError(path, errno);
    }
    bool acl_set = false;
    for (const ExtendedAttribute& attribute : attributes) {
        const bool set = SetAttribute(to_fd, attribute, path);
        acl_set = acl_set || (set && &attribute == acl);
    }
    if (!acl_set) {
        DropInheritedAcl(to_fd, path);
    }
}

}  // namespace quorvex
