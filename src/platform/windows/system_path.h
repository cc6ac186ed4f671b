#pragma once

#include <filesystem>
#include <string>

namespace tolvane::platform {

// The path as the wide calls of this layer take it: made absolute against the current folder,
// then with the \\?\ prefix, so that no path is refused for being longer than 260 characters.
std::wstring system_path(const std::filesystem::path& path);

}  // namespace tolvane::platform
