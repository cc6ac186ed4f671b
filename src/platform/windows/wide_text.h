#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::platform {

// Windows' calls take UTF-16; the program's texts are UTF-8. Text that is not valid UTF-8 (or
// UTF-16) converts with U+FFFD in place of what does not read.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);

// The path as Windows' wide calls take it without the 260-character limit: an absolute path gets
// the \\?\ prefix (\\?\UNC\ for a share), after its separators are made backslashes and its "."
// and ".." parts resolved, which Windows no longer does for such a path.
std::wstring long_path(const std::filesystem::path& path);

}  // namespace tolvane::platform
