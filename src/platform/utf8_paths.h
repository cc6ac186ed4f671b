#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::platform {

// Paths are UTF-8 text everywhere inside the program. A std::filesystem::path made from a plain
// std::string takes its bytes in the C runtime's narrow encoding, which on Windows is not UTF-8
// (an "É" becomes two letters): text becomes a path, and a path text, only through these two.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tolvane::platform
