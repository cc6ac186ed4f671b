#pragma once

#include <string_view>

namespace tolvane::platform {

// Whether a file name matches a pattern of Windows' own wildcards: * for any run of characters,
// ? for exactly one (a character outside the Basic Multilingual Plane included), every other
// character itself with letter case ignored as NTFS ignores it (the system's uppercase table).
bool name_matches(std::wstring_view name, std::wstring_view pattern);

}  // namespace tolvane::platform
