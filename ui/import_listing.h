#pragma once

#include <string>
#include <vector>

// One entry the import dialog shows: its name as the bytes the system names it by.
struct ImportEntry {
    std::string name;
    bool folder = false;

    bool Hidden() const { return name.starts_with('.'); }
};

// What the import dialog may list of `folder`: its folders, then its files, each in the byte
// order of their names, hidden names (a leading ".") among them. A symbolic link counts as
// what it points to; the temporary names a conversion writes under (which a killed run may
// leave behind), dangling links and anything neither a folder nor a regular file are left
// out. Throws EFOpenError naming the folder when it cannot be listed.
std::vector<ImportEntry> ListImportEntries(const std::string& folder);
