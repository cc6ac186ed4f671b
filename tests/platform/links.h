#pragma once

#include <filesystem>

namespace tolvane::testing {

// Links made as each system's users make them: symbolic links on POSIX systems; on Windows a
// junction for a folder (what `mklink /J` makes, and needs no privilege) and a symbolic link for a
// file. False when this system or its user cannot make one here.
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);
bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace tolvane::testing
