#pragma once

#include <filesystem>
#include <optional>

namespace tolvane::platform {

// The user's home folder: HOME, else the user's entry in the system's accounts (POSIX);
// USERPROFILE, else the profile folder the shell knows (Windows). Empty when there is none.
std::filesystem::path home_folder();

// Where this system keeps each program's settings for the user, when it has such a place apart
// from the home folder and the environment: macOS's Library/Application Support. None elsewhere.
std::optional<std::filesystem::path> application_support_folder();

// The running program's own file, when the system tells.
std::optional<std::filesystem::path> program_file();

}  // namespace tolvane::platform
