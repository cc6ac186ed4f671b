/*
 * Finds the user's home folder, the macOS settings folder and the running program's file, choosing
 * the method for each system at compile time. What cannot be found comes back as an empty path or
 * no value.
 */
#include "platform/user_folders.h"

#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace tolvane::platform {

std::filesystem::path home_folder() {
    if (auto home = environment_path("HOME"))
        return *home;
    // The entry lies in storage the C library reuses; returning copies the text into a path.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

std::optional<std::filesystem::path> application_support_folder() {
#ifdef __APPLE__
    return home_folder() / "Library" / "Application Support";
#else
    return std::nullopt;
#endif
}

std::optional<std::filesystem::path> program_file() {
#if defined(__APPLE__)
    uint32_t size = 0;
    // With no room given, this call only stores the needed size, so the second one fits.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return std::nullopt;
    std::error_code ec;
    auto path = std::filesystem::weakly_canonical(buffer.data(), ec);
    if (ec)
        return std::nullopt;
    return path;
#elif defined(__linux__)
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return path;
#else
    return std::nullopt;
#endif
}

}  // namespace tolvane::platform
