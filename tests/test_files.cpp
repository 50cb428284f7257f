/*
 * Gives tests a throwaway folder and byte-exact ways to fill, read and inspect it. A failed setup
 * or read throws, so the test stops there, while OverwriteKeepingTimes returns false for its
 * caller to check and the folder's clean-up passes over errors.
 */
#include "test_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "text/code_page.h"

namespace quorvex::testing {

const CodePage& Gbk() {
    static const CodePage page = CodePage::Open("936");
    return page;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in this buffer, so the string must be writable
    // and is the folder's path only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken the folder's permissions away, and without them its entries could not
    // be listed or removed. Errors go to a code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
    // The link itself is looked at, not its target, so a dangling symbolic link counts as
    // existing.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string Hex(std::string_view bytes) {
    std::string text;
    // Two digits, the space and the terminating zero.
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        text += digits;
    }
    // The last byte leaves a space behind it; with no bytes there is nothing to take off.
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

std::set<std::string> FolderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool OverwriteKeepingTimes(const std::string& path, long offset, std::string_view bytes) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        return false;
    }
    // The write itself changes the modification time, so the old times are put back after it, and
    // only when every byte was written: a short write is a failure.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    const bool done =
        ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size()) &&
        ::futimens(fd, times) == 0;
    ::close(fd);
    return done;
}

}  // namespace quorvex::testing
