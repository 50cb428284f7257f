/*
 * Drops root's rights for permission tests; without root both functions do nothing.
 */
#include "unprivileged.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvex::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

void GiveToOrdinaryUser(const std::string& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNogroup) != 0) {
        std::abort();
    }
}

void BecomeOrdinaryUser() {
    // Groups go first: after setuid the process may no longer change them.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
        std::abort();
    }
}

}  // namespace quorvex::testing
