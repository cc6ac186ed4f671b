#include "platform/user_folders.h"

#include "platform/environment.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace tolvane::platform {

std::filesystem::path home_folder() {
    if (auto profile = environment_path("USERPROFILE"))
        return *profile;
    wchar_t* known = nullptr;
    std::filesystem::path folder;
    if (::SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &known) == S_OK)
        folder = known;
    ::CoTaskMemFree(known);  // owed even when the call failed
    return folder;
}

std::optional<std::filesystem::path> application_support_folder() {
    // Windows' own place is APPDATA, which the settings folder reads first.
    return std::nullopt;
}

std::optional<std::filesystem::path> program_file() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);  // cut short: ask again with more room
    }
}

}  // namespace tolvane::platform
