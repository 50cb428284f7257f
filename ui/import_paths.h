#pragma once

#include <string>
#include <string_view>

// Paths in the import dialog, as bytes.

// A folder made absolute and cleaned of "." and ".." lexically, without a trailing "/"
// (but for the root), so that the look-in line and the folder left to the next import are
// the same path however it was reached.
std::string CleanFolderPath(std::string_view path);

// The folder above `folder`; the root is its own parent.
std::string ParentFolder(const std::string& folder);

// A name typed in the dialog's file name field: an absolute path is taken as it is, any
// other name is taken below `folder`.
std::string TypedPath(const std::string& folder, const std::string& typed);
