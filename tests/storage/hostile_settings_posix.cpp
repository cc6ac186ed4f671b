// What a POSIX system lets a test put in a settings file's place: a FIFO, devices, a file whose
// every read fails, and symbolic links.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostile_settings.h"

namespace tolvane::testing {

std::vector<HostileEntry> system_hostile_entries() {
    namespace fs = std::filesystem;
    return {
        {"a pipe",
         [](const fs::path& path, const std::string&) {
             if (::mkfifo(path.c_str(), 0600) != 0)
                 throw std::runtime_error("cannot make a pipe at " + path.string());
         }},
        {"a link to /dev/zero",
         [](const fs::path& path, const std::string&) { fs::create_symlink("/dev/zero", path); }},
        {"a link to /dev/urandom",
         [](const fs::path& path, const std::string&) {
             fs::create_symlink("/dev/urandom", path);
         }},
        // A regular file by its type, whose every read fails.
        {"a link to a file that cannot be read",
         [](const fs::path& path, const std::string&) {
             fs::create_symlink("/proc/self/mem", path);
         }},
        {"a link to a folder",
         [](const fs::path& path, const std::string&) {
             fs::path folder = path;
             folder += ".folder";
             fs::create_directory(folder);
             fs::create_symlink(folder, path);
         }},
        {"a link to nothing",
         [](const fs::path& path, const std::string&) {
             fs::path nothing = path;
             nothing += ".missing";
             fs::create_symlink(nothing, path);
         }},
    };
}

}  // namespace tolvane::testing
