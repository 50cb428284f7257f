#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// A file of a run: one the user listed, or one the walk of a listed folder found.
struct RunFile {
    std::string path;
    std::size_t listed = 0;  // which of the listed paths it is, or was found under
    bool walked = false;
};

}  // namespace quorvex
