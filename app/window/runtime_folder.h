#pragma once

#include <optional>
#include <string>

// Qt and the web engine keep a session's sockets and locks under XDG_RUNTIME_DIR, and Qt
// complains on standard error where it is not set (a start under sudo, or from a service)
// and makes one of its own under a fixed name in /tmp, which someone else may have made
// first. While this lives, XDG_RUNTIME_DIR names a usable folder: the one set already when
// it is usable, otherwise a new one of this program's own, made with a name no one could
// have taken before (mkdtemp: never an existing folder or a planted link), and removed with
// what was put in it when this ends.
class RuntimeFolder {
  public:
    RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    ~RuntimeFolder();

    // The folder made, if one was.
    const std::optional<std::string>& Made() const { return made_; }

  private:
    std::optional<std::string> made_;
    std::optional<std::string> previous_;
};

// A folder that is itself no link, belongs to the user the program runs as, and only that
// user may enter: what Qt asks of the runtime folder.
bool UsableRuntimeFolder(const char* path);
