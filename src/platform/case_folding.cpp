#include "platform/case_folding.h"

#include "platform/file_status.h"
#include "platform/folders.h"

#include <random>
#include <string>

namespace tolvane::platform {
namespace {

std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

bool folder_folds_case(const std::filesystem::path& folder) {
    std::error_code ec;
    const FileHandle dir = open_folder(folder, FolderUse::pass_through, ec);
    if (!dir.is_open())
        return false;
    std::mt19937_64 random(std::random_device{}());
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string probe = ".tolvane-case-";
        for (int i = 0; i < 12; ++i)
            probe += char(letter(random));
        const std::string upper = upper_ascii(probe);
        // Found by its upper-case name once made, and not before. Not by comparing identities:
        // FUSE FAT gives one file a new inode number under each spelling.
        if (status_in(dir, upper, Links::not_followed, ec) ||
            ec != std::errc::no_such_file_or_directory)
            continue;
        if (!make_folder_in(dir, probe, ec)) {
            if (ec == std::errc::file_exists)
                continue;
            return false;
        }
        const bool folds = status_in(dir, upper, Links::not_followed, ec).has_value();
        remove_empty_folder_in(dir, probe, ec);
        return folds;
    }
    return false;
}

}  // namespace tolvane::platform
