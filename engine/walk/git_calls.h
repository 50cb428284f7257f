#pragma once

#include <git2.h>
#include <git2/sys/repository.h>

namespace quorvex {

// The functions of libgit2 the walk calls. The library is loaded when a folder is first
// walked, not when the program starts: with it come a dozen more (TLS, SSH, Kerberos), some
// 3 MB of memory and their start-up time, which a run over listed files never needs.
struct GitCalls {
    decltype(&::git_libgit2_init) libgit2_init;
    decltype(&::git_libgit2_shutdown) libgit2_shutdown;
    decltype(&::git_error_last) error_last;
    decltype(&::git_repository_open_ext) repository_open_ext;
    decltype(&::git_repository_new) repository_new;
    decltype(&::git_repository_free) repository_free;
    decltype(&::git_repository_workdir) repository_workdir;
    decltype(&::git_repository_set_config) repository_set_config;
    decltype(&::git_config_new) config_new;
    decltype(&::git_config_free) config_free;
    decltype(&::git_ignore_add_rule) ignore_add_rule;
    decltype(&::git_ignore_clear_internal_rules) ignore_clear_internal_rules;
    decltype(&::git_ignore_path_is_ignored) ignore_path_is_ignored;
};

// libgit2, loaded on first use. Throws EFOpenError when it cannot be loaded.
const GitCalls& Git();

}  // namespace quorvex
