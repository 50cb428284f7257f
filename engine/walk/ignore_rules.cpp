#include "walk/ignore_rules.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/stream_errors.h"
#include "files/system_calls.h"
#include "walk/joined_path.h"
#include "walk/regular_file.h"

namespace quorvex {
namespace {

constexpr char kIgnoreFileName[] = ".ignore";

std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(Sys().realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        throw OpenError(path, errno);
    }
    return real.get();
}

// The content of the .ignore file `name` in `folder`; "" where there is none (or a link to
// one: links met on the way are not followed).
std::string ReadIgnoreFile(int folder, const std::string& name, const std::string& path) {
    struct stat status {};
    const UniqueFd file = OpenRegularFileAt(folder, name, path, status);
    return file.valid() ? ReadStart(file.get(), SIZE_MAX, path) : std::string();
}

}  // namespace

IgnoreRules::IgnoreRules(const std::string& root)
    : resolved_(RealPath(root).substr(1)), git_(root, "/" + resolved_) {
    PushFoldersAbove();
}

// "/" and every folder between it and the root: "", "a" and "a/b" for the root "/a/b/c".
void IgnoreRules::PushFoldersAbove() {
    for (std::size_t end = 0; end < resolved_.size(); end = resolved_.find('/', end + 1)) {
        const std::string folder = resolved_.substr(0, end);
        const std::string path = JoinedPath("/" + folder, kIgnoreFileName);
        ignore_files_.Push(folder, ReadIgnoreFile(AT_FDCWD, path, path));
    }
}

IgnoreRules::FolderScope::FolderScope(IgnoreRules* rules, int folder, const std::string& path,
                                      const std::string& listed)
    : rules_(rules) {
    if (rules_ != nullptr) {
        rules_->ignore_files_.Push(
            JoinedPath(rules_->resolved_, path),
            ReadIgnoreFile(folder, kIgnoreFileName, JoinedPath(listed, kIgnoreFileName)));
    }
}

IgnoreRules::FolderScope::~FolderScope() {
    if (rules_ != nullptr) {
        rules_->ignore_files_.Pop();
    }
}

bool IgnoreRules::Ignores(const std::string& path) const {
    switch (ignore_files_.Judge(JoinedPath(resolved_, path))) {
        case Verdict::Ignored:
            return true;
        case Verdict::Kept:
            return false;
        case Verdict::Silent:
            break;
    }
    return git_.Ignores(path);
}

}  // namespace quorvex
