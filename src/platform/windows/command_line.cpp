#include "platform/command_line.h"

#include "platform/utf8_paths.h"
#include "platform/windows/name_pattern.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

namespace tolvane::platform {

std::vector<std::string> command_arguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(from_wide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

namespace {

// Where the operand's last part begins: after its last separator, or after "C:".
size_t last_part(const std::string& operand) {
    const size_t separator = operand.find_last_of("\\/");
    if (separator != std::string::npos)
        return separator + 1;
    return operand.size() >= 2 && operand[1] == ':' ? 2 : 0;
}

bool has_wildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// Every name in `folder` (as typed; empty for the current folder) that `pattern` matches.
std::vector<std::wstring> matching_names(const std::string& folder, std::wstring_view pattern) {
    std::wstring search = folder.empty() ? std::wstring() : long_path(path_from_utf8(folder));
    if (!search.empty() && search.back() != L'\\' && search.back() != L':')
        search += L'\\';
    search += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE find =
        ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    std::vector<std::wstring> names;
    if (find == INVALID_HANDLE_VALUE)
        return names;
    const bool dot_pattern = !pattern.empty() && pattern[0] == L'.';
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // A dot hides a name as on POSIX systems (and Wine marks such names hidden too); the
        // attribute hides the others, as Windows' own listings leave them out.
        const bool hidden =
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        if (name[0] == L'.' ? !dot_pattern : hidden)
            continue;
        // The system's own matching would also try each name's short 8.3 form, by which
        // "*.jpg" takes "photo.jpeg": every name is matched here, by its long form alone.
        if (name_matches(name, pattern))
            names.emplace_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                 static_cast<int>(b.size()), TRUE);
        return order == CSTR_LESS_THAN || (order == CSTR_EQUAL && a < b);
    });
    return names;
}

}  // namespace

std::vector<std::string> operand_names(const std::string& operand) {
    const size_t part = last_part(operand);
    const std::string folder = operand.substr(0, part);
    if (!has_wildcard(std::string_view(operand).substr(part)) || has_wildcard(folder))
        return {operand};
    std::vector<std::string> names;
    for (const std::wstring& name : matching_names(folder, to_wide(operand.substr(part))))
        names.push_back(folder + from_wide(name));
    if (names.empty())
        return {operand};
    return names;
}

}  // namespace tolvane::platform
