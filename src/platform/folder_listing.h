#pragma once

#include "platform/file_handle.h"
#include "platform/file_status.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace tolvane::platform {

// One name of a folder, as it is, links not followed: `kind` is that of the name itself (a link
// is a link, whatever it leads to), and `size` is set for a regular file.
struct FolderEntry {
    std::string name;
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
};

// The entries of a folder opened for listing (FolderUse::listing), "." and ".." left out, in the
// order the folder gives them. A name gone between the listing and the look at it is left out.
// Fails, with `ec` set, when the folder cannot be read to its end, or can be read but not
// searched (its names could then not be opened): a folder is listed whole or not at all.
std::vector<FolderEntry> list_folder(const FileHandle& folder, std::error_code& ec);

}  // namespace tolvane::platform
