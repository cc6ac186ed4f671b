#include "platform/environment.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tolvane::platform {

std::optional<std::filesystem::path> environment_path(const char* name) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    std::vector<wchar_t> value(256);
    for (;;) {
        // The length without the terminator when it fitted, else the room it needs.
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
        if (length == 0)
            return std::nullopt;  // not set, or set and empty
        if (length < value.size())
            return std::filesystem::path(std::wstring(value.data(), length));
        value.resize(length);
    }
}

}  // namespace tolvane::platform
