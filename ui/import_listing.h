#pragma once

#include <string>
#include <vector>

// One entry the import dialog shows: its name as the bytes the system names it by.
struct ImportEntry {
    std::string name;
    bool folder = false;
};

// What the import dialog lists of `folder`: its folders, then its files, each in the byte
// order of their names. A symbolic link counts as what it points to; hidden names (a leading
// "."), dangling links and anything neither a folder nor a regular file are left out. Throws
// EFOpenError naming the folder when it cannot be listed.
std::vector<ImportEntry> ListImportEntries(const std::string& folder);
