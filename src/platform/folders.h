#pragma once

#include "platform/file_handle.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tolvane::platform {

// What an open folder is for: passing through it to what it holds, or also listing it (which needs
// the right to read it, where passing through needs only the right to search it).
enum class FolderUse { pass_through, listing };

// Opens the folder at `path`. The path may go through links, its last part too: the user named it.
// Something that is no folder fails with std::errc::not_a_directory.
FileHandle open_folder(const std::filesystem::path& path, FolderUse use, std::error_code& ec);

// Enters the folder `name` (one name, no separator) of an open folder, never through a link: a
// link, or anything else that is not a folder, in its place fails with FileErrc::not_a_folder_here.
// Entered one folder at a time, a tree has no path length limit, and a folder swapped for a link
// once it was seen leads nowhere.
FileHandle enter_folder(const FileHandle& parent, std::string_view name, FolderUse use,
                        std::error_code& ec);

// Makes the folder `name` of an open folder; false with `ec` set when it cannot, and
// std::errc::file_exists when something of that name is there already (a folder or not).
bool make_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec);

// Removes the folder `name` of an open folder, or the folder at `path`, when it is empty; a
// folder that holds anything, a file, or a link in its place stays.
bool remove_empty_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec);
bool remove_empty_folder(const std::filesystem::path& path, std::error_code& ec);

// A path that leads to the open folder: on Linux one under /proc that keeps leading to it
// whatever happens to its names meanwhile, elsewhere the path the system resolves the folder to
// now. Nothing when the system cannot tell.
std::optional<std::filesystem::path> path_to_open_folder(const FileHandle& folder);

}  // namespace tolvane::platform
