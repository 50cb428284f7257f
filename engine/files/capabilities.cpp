/*
 * Tells the process's user ids and effective capabilities to the code that decides on files. The
 * three query functions all go through CurrentRights(), which reads the held atomics while at
 * least one RunRights scope is counted and asks the kernel otherwise. The first scope fills the
 * atomics before it raises the count, and later scopes only add to the count.
 */
#include "files/capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorvex {
namespace {

struct Rights {
    uid_t user = 0;
    uid_t real_user = 0;
    std::uint64_t effective = 0;  // one bit for each capability
};

Rights AskRights() {
    Rights rights{::geteuid(), ::getuid(), 0};
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // When capget fails, the mask stays 0 and every capability reads as not held.
    if (::syscall(SYS_capget, &header, data) == 0) {
        // The second element holds capabilities 32 to 63: number 33 is its bit 1 and lands at bit
        // 33 of the mask.
        rights.effective = std::uint64_t{data[1].effective} << 32 | data[0].effective;
    }
    return rights;
}

// Read by every worker for every file: the answers held are read without a lock.
struct HeldRights {
    std::mutex mutex;  // orders the scopes' starts and ends
    std::atomic<int> scopes{0};
    std::atomic<uid_t> user{0};
    std::atomic<uid_t> real_user{0};
    std::atomic<std::uint64_t> effective{0};
};

HeldRights& Held() {
    static HeldRights held;
    return held;
}

Rights CurrentRights() {
    HeldRights& held = Held();
    if (held.scopes.load(std::memory_order_acquire) > 0) {
        return {held.user.load(std::memory_order_relaxed),
                held.real_user.load(std::memory_order_relaxed),
                held.effective.load(std::memory_order_relaxed)};
    }
    return AskRights();
}

}  // namespace

bool HasEffectiveCapability(int capability) {
    // Shifting a 64-bit value by a negative count or by 64 and more is undefined, so such numbers
    // answer false first.
    return capability >= 0 && capability < 64 && (CurrentRights().effective >> capability & 1) != 0;
}

uid_t EffectiveUser() {
    return CurrentRights().user;
}

uid_t RealUser() {
    return CurrentRights().real_user;
}

RunRights::RunRights() {
    HeldRights& held = Held();
    std::lock_guard lock(held.mutex);
    if (held.scopes.load(std::memory_order_relaxed) == 0) {
        const Rights rights = AskRights();
        held.user.store(rights.user, std::memory_order_relaxed);
        held.real_user.store(rights.real_user, std::memory_order_relaxed);
        held.effective.store(rights.effective, std::memory_order_relaxed);
    }
    // Pairs with the acquire load in CurrentRights(): a reader that sees this count also sees the
    // relaxed stores above.
    held.scopes.fetch_add(1, std::memory_order_release);
}

RunRights::~RunRights() {
    HeldRights& held = Held();
    std::lock_guard lock(held.mutex);
    held.scopes.fetch_sub(1, std::memory_order_release);
}

}  // namespace quorvex
