#pragma once

#include <sys/types.h>

#include <string_view>

namespace quorvex {

// The name under which Linux keeps a file's access ACL among its extended attributes.
inline constexpr const char* kAccessAclName = "system.posix_acl_access";

// The permission bits `mode` of a file whose access ACL is `acl` (the attribute's raw
// value) may keep when the file loses that ACL, so that nobody gains a permission the ACL
// withheld. An ACL that cannot be read leaves the owner's bits alone.
mode_t ModeWithinAcl(mode_t mode, std::string_view acl);

}  // namespace quorvex
