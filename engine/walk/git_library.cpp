#include "walk/git_library.h"

#include <git2.h>

#include "base/stream_errors.h"

namespace quorvex {

GitLibrary::GitLibrary() {
    if (git_libgit2_init() < 0) {
        ThrowGitFailure("libgit2");
    }
}

GitLibrary::~GitLibrary() {
    git_libgit2_shutdown();
}

void RepositoryClose::operator()(git_repository* repository) const {
    git_repository_free(repository);
}

void ThrowGitFailure(std::string_view path) {
    const git_error* failure = git_error_last();
    throw OpenError(path, failure != nullptr && failure->message != nullptr
                              ? std::string_view(failure->message)
                              : std::string_view("libgit2 failed"));
}

}  // namespace quorvex
