/*
 * Converts text between UTF-8 and UTF-16, measuring with a first call and filling with a second,
 * and puts absolute paths in prefixed form.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace tolvane::platform {

std::wstring to_wide(std::string_view utf8) {
    // Windows reports a length of 0 as an error.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // With an explicit length no terminator is counted: the two bytes of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string from_wide(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring long_path(const std::filesystem::path& path) {
    std::wstring text = path.lexically_normal().make_preferred().wstring();
    if (text.rfind(LR"(\\?\)", 0) == 0 || !path.is_absolute())
        return text;
    // Tested after the prefix above, which also starts with two backslashes; \\server\share
    // becomes \\?\UNC\server\share.
    if (text.rfind(LR"(\\)", 0) == 0)
        return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\)" + text;
}

}  // namespace tolvane::platform
