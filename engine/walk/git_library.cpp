/*
 * Ties libgit2's start and shutdown to the life of an object, and turns its errors into
 * exceptions. A class that holds a Repository declares its GitLibrary first, so that the
 * repository is freed before the shutdown.
 */
#include "walk/git_library.h"

#include "base/stream_errors.h"
#include "walk/git_calls.h"

namespace quorvex {

GitLibrary::GitLibrary() {
    if (Git().libgit2_init() < 0) {
        ThrowGitFailure("libgit2");
    }
}

GitLibrary::~GitLibrary() {
    Git().libgit2_shutdown();
}

void RepositoryClose::operator()(git_repository* repository) const {
    Git().repository_free(repository);
}

void ThrowGitFailure(std::string_view path) {
    const git_error* failure = Git().error_last();
    throw OpenError(path, failure != nullptr && failure->message != nullptr
                              ? std::string_view(failure->message)
                              : std::string_view("libgit2 failed"));
}

}  // namespace quorvex
