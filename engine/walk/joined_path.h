#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// `folder` and `name` with one "/" between them; none is added after a folder that ends in
// one ("/", or a root given as "dir/"). A name below "" is the name itself, and "" below a
// folder the folder.
inline std::string JoinedPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && !name.empty() && !path.ends_with('/')) {
        path += '/';
    }
    path += name;
    return path;
}

}  // namespace quorvex
