#include "files/posix_acl.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex {
namespace {

// The attribute's layout: a 32-bit version, then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit user or group id, all little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;

constexpr std::uint16_t kOwningGroup = 0x04;
constexpr std::uint16_t kNamedUser = 0x02;
constexpr std::uint16_t kNamedGroup = 0x08;
constexpr std::uint16_t kMask = 0x10;
constexpr std::uint16_t kOthers = 0x20;

constexpr mode_t kAllAccess = 07;

struct AclEntry {
    std::uint16_t tag;
    mode_t permissions;
};

std::uint32_t LittleEndianAt(std::string_view bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

std::optional<std::vector<AclEntry>> ParseAcl(std::string_view acl) {
    if (acl.size() < kHeaderSize || (acl.size() - kHeaderSize) % kEntrySize != 0 ||
        LittleEndianAt(acl, 0, 4) != kAclVersion) {
        return std::nullopt;
    }
    std::vector<AclEntry> entries;
    for (std::size_t offset = kHeaderSize; offset < acl.size(); offset += kEntrySize) {
        entries.push_back({static_cast<std::uint16_t>(LittleEndianAt(acl, offset, 2)),
                           static_cast<mode_t>(LittleEndianAt(acl, offset + 2, 2) & kAllAccess)});
    }
    return entries;
}

mode_t MaskOf(const std::vector<AclEntry>& entries) {
    for (const AclEntry& entry : entries) {
        if (entry.tag == kMask) {
            return entry.permissions;
        }
    }
    return kAllAccess;
}

}  // namespace

// Without its ACL a file's group bits reach every member of the owning group and its other
// bits everyone else, with no exceptions, while the ACL may treat some of those people
// apart. The group bits of an ACL'd file are its mask, not the owning group's entry: kept
// as they are they would hand the owning group what only named entries had. A member of the
// owning group may also be a named user, whom the ACL gives only that user's entry; and
// someone who falls to the other bits may be a named user or in a named group, whom the ACL
// gives that entry. Which users are in which groups is not known here, so each class keeps
// only what every entry that could stand for one of its members grants, masked as the ACL
// masks it. The owner's bits are the ACL's owner entry already.
mode_t ModeWithinAcl(mode_t mode, std::string_view acl) {
    const std::optional<std::vector<AclEntry>> entries = ParseAcl(acl);
    if (!entries) {
        return mode & ~static_cast<mode_t>(077);
    }
    const mode_t mask = MaskOf(*entries);
    mode_t group = kAllAccess;
    mode_t others = kAllAccess;
    for (const AclEntry& entry : *entries) {
        const mode_t masked = entry.permissions & mask;
        if (entry.tag == kOwningGroup || entry.tag == kNamedUser) {
            group &= masked;
        }
        if (entry.tag == kNamedUser || entry.tag == kNamedGroup) {
            others &= masked;
        }
        if (entry.tag == kOthers) {
            others &= entry.permissions;
        }
    }
    return (mode & ~static_cast<mode_t>(077)) | (mode & (group << 3)) | (mode & others);
}

}  // namespace quorvex
