#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quorvex {
class CodePage;
}

namespace quorvex::testing {

// Code page 936 (GBK), the ANSI text most tests are written in; opened once.
const CodePage& Gbk();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);
// Overwrites bytes of a file in place and puts its access and modification times back, as
// `rsync --inplace -t` does: only the status-change time tells. False on any failure.
bool OverwriteKeepingTimes(const std::string& path, long offset, std::string_view bytes);
// The names of the entries of a folder, hidden ones included.
std::set<std::string> FolderNames(const std::filesystem::path& folder);

// Readable hex of a byte string, for assertion messages: "d6 d0 61".
std::string Hex(std::string_view bytes);

}  // namespace quorvex::testing
