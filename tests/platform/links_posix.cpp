/*
 * Both functions make the same symlink call, which stores the target's text unchecked, so a
 * relative target is resolved from the link's folder.
 */
#include "links.h"

#include <unistd.h>

namespace tolvane::testing {

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace tolvane::testing
