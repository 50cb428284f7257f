#pragma once

#include <memory>
#include <string_view>

struct git_repository;

namespace quorvex {

// libgit2 is ready for use while one of these lives.
class GitLibrary {
  public:
    GitLibrary();
    ~GitLibrary();
    GitLibrary(const GitLibrary&) = delete;
    GitLibrary& operator=(const GitLibrary&) = delete;
};

struct RepositoryClose {
    void operator()(git_repository* repository) const;
};
using Repository = std::unique_ptr<git_repository, RepositoryClose>;

// libgit2's account of its last failure, as EFOpenError naming `path`.
[[noreturn]] void ThrowGitFailure(std::string_view path);

}  // namespace quorvex
