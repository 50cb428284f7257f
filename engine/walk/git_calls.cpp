/*
 * Binds libgit2 at run time: Git() opens the library once, looks its functions up by name into a
 * static table and returns that table from then on. A failed load is kept as text, so that later
 * calls throw the same error without loading again.
 */
#include "walk/git_calls.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "base/stream_errors.h"

namespace quorvex {
namespace {

// Sets `call` to the library's function `name`; false when it has none.
template <class Call>
bool Find(void* library, const char* name, Call& call) {
    // The type comes from the field passed in, and the cast accepts whatever address dlsym finds:
    // a name paired with the wrong field would compile and go wrong only when called.
    call = reinterpret_cast<Call>(::dlsym(library, name));
    return call != nullptr;
}

bool FindAll(void* library, GitCalls& git) {
    return Find(library, "git_libgit2_init", git.libgit2_init) &&
           Find(library, "git_libgit2_shutdown", git.libgit2_shutdown) &&
           Find(library, "git_error_last", git.error_last) &&
           Find(library, "git_repository_open_ext", git.repository_open_ext) &&
           Find(library, "git_repository_new", git.repository_new) &&
           Find(library, "git_repository_free", git.repository_free) &&
           Find(library, "git_repository_workdir", git.repository_workdir) &&
           Find(library, "git_repository_set_config", git.repository_set_config) &&
           Find(library, "git_config_new", git.config_new) &&
           Find(library, "git_config_free", git.config_free) &&
           Find(library, "git_ignore_add_rule", git.ignore_add_rule) &&
           Find(library, "git_ignore_clear_internal_rules", git.ignore_clear_internal_rules) &&
           Find(library, "git_ignore_path_is_ignored", git.ignore_path_is_ignored);
}

}  // namespace

const GitCalls& Git() {
    static GitCalls git{};
    static std::once_flag once;
    static std::string failure;
    // Concurrent first callers wait here until the table or `failure` is set. The lambda records a
    // failure instead of throwing, because an exception would leave the flag unset and the next
    // call would run it again.
    std::call_once(once, [] {
        // Kept loaded for the rest of the process: the functions are used until it ends.
        void* library = ::dlopen(QUORVEX_LIBGIT2_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            failure = ::dlerror();
        } else if (!FindAll(library, git)) {
            failure = std::string(QUORVEX_LIBGIT2_SONAME) + " lacks a function the walk needs";
        }
    });
    if (!failure.empty()) {
        throw OpenError("libgit2", failure);
    }
    return git;
}

}  // namespace quorvex
