/*
 * Builds small trees on disk from lists of nodes, sets up git repositories for them and turns a
 * walk into a listing that tests can compare. The node functions only describe entries; Build
 * makes them, in list order. Git and Walked report through gtest's checks, so they belong inside a
 * running test. FilesGitKeeps asks git itself which files remain, as a measure for the walk.
 */
#include "walk_trees.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "test_files.h"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

void MakeFifo(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make a fifo at " + path.string());
    }
}

void MakeSocket(const fs::path& path) {
    // bind creates the socket's file, which stays after the descriptor is closed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The braces zero the address and the copy leaves the last byte alone, so the path ends in a
    // zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound) {
        throw std::runtime_error("cannot make a socket at " + path.string());
    }
}

void Make(const fs::path& path, const Node& node) {
    switch (node.kind) {
        case Node::kFile:
            WriteFileBytes(path.string(), node.data);
            break;
        case Node::kLink:
            // The target is stored as given; a relative one counts from the link's own folder.
            fs::create_symlink(node.data, path);
            break;
        case Node::kFifo:
            MakeFifo(path);
            break;
        case Node::kSocket:
            MakeSocket(path);
            break;
    }
}

}  // namespace

Node File(std::string path, std::string content) {
    return {Node::kFile, std::move(path), std::move(content)};
}

Node Link(std::string path, std::string target) {
    return {Node::kLink, std::move(path), std::move(target)};
}

Node Fifo(std::string path) {
    return {Node::kFifo, std::move(path), ""};
}

Node Socket(std::string path) {
    return {Node::kSocket, std::move(path), ""};
}

void Build(const fs::path& top, const std::vector<Node>& tree) {
    for (const Node& node : tree) {
        const fs::path path = top / node.path;
        // Folders come only from the paths of the entries in them, so a tree cannot list an empty
        // one.
        fs::create_directories(path.parent_path());
        Make(path, node);
    }
}

// Runs git with `arguments`, as a test's set-up step.
void Git(const std::vector<std::string>& arguments) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>("git")};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execvp needs the null at the end and returns only on failure. The child then leaves by
        // _exit, which skips the exit handlers and buffers copied from the test process.
        argv.push_back(nullptr);
        ::execvp("git", argv.data());
        ::_exit(127);
    }
    int status = 0;
    // ASSERT macros return without a value, so this function has to be void.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "git " << arguments.front();
}

void MakeRepository(const std::string& path, const std::string& excludes_file) {
    Git({"init", "-q", path});
    if (!excludes_file.empty()) {
        Git({"-C", path, "config", "core.excludesFile", excludes_file});
    }
}

// `root` must not end in a slash: "/t/top/a.txt" loses "/t/top" and one more character.
Listing Walked(const std::string& root, const WalkOptions& options) {
    Listing listed;
    WalkFolder(root, options, [&](const WalkedFile& file) {
        EXPECT_TRUE(file.path.starts_with(root + "/")) << file.path;
        const bool binary = file.kind == ContentKind::Binary;
        listed.push_back(file.path.substr(root.size() + 1) + (binary ? " (binary)" : ""));
    });
    return listed;
}

WalkOptions Hidden() {
    WalkOptions options;
    options.hidden = true;
    return options;
}

WalkOptions NoIgnore() {
    WalkOptions options;
    options.no_ignore = true;
    return options;
}

WalkOptions Globs(std::vector<std::string> globs) {
    WalkOptions options;
    options.globs = std::move(globs);
    return options;
}

std::set<std::string> FilesGitKeeps(const std::filesystem::path& top) {
    // -z ends each name with a zero byte and leaves unusual names unquoted.
    const std::string command =
        "git -C '" + top.string() + "' ls-files --others --exclude-standard -z";
    FILE* output = ::popen(command.c_str(), "r");
    std::string listing;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) {
        listing.append(buffer, got);
    }
    EXPECT_EQ(::pclose(output), 0) << command;
    std::set<std::string> files;
    // The last name has its zero byte too, so "a\0b\0" yields both a and b.
    for (std::size_t at = 0, end; (end = listing.find('\0', at)) != std::string::npos;
         at = end + 1) {
        files.insert(listing.substr(at, end - at));
    }
    return files;
}

}  // namespace quorvex::testing
