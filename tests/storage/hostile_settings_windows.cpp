// What Windows lets a test put in a settings file's place besides the portable entries: a
// junction, the link to a folder its users make without privilege, to a folder and to nothing,
// where the system makes one (Wine 8 makes no reparse point at all).
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/links.h"
#include "hostile_settings.h"
#include "platform/utf8_paths.h"

namespace tolvane::testing {

namespace {

bool makes_junctions() {
    namespace fs = std::filesystem;
    const TempDir tmp;
    fs::create_directory(tmp / "folder");
    return make_folder_link(tmp / "folder", tmp / "junction");
}

}  // namespace

std::vector<HostileEntry> system_hostile_entries() {
    namespace fs = std::filesystem;
    if (!makes_junctions())
        return {};
    return {
        {"a junction to a folder",
         [](const fs::path& path, const std::string&) {
             fs::path folder = path;
             folder += ".folder";
             fs::create_directory(folder);
             if (!make_folder_link(folder, path))
                 throw std::runtime_error("cannot make a junction at " + platform::utf8_of(path));
         }},
        {"a junction to nothing",
         [](const fs::path& path, const std::string&) {
             fs::path nothing = path;
             nothing += ".missing";
             if (!make_folder_link(nothing, path))
                 throw std::runtime_error("cannot make a junction at " + platform::utf8_of(path));
         }},
    };
}

}  // namespace tolvane::testing
