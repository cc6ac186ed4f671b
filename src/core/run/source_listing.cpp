#include "source_listing.h"

#include "core/formats.h"
#include "core/writing/output_name.h"

#include <sys/stat.h>

#include <set>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

bool has_image_extension(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (std::string_view ext : accepted_extensions()) {
        if (lower.size() >= ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> identity_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

}  // namespace

std::vector<ListedSource> list_sources(const fs::path& folder, bool recursive, const fs::path& skip,
                                       std::error_code& ec) {
    ec.clear();
    std::vector<ListedSource> listed;
    const std::optional<Identity> skipped = identity_of(skip);
    std::set<Identity> entered;
    if (const auto own = identity_of(folder))
        entered.insert(*own);
    // Depth first, by hand rather than by recursion, so that no tree is too deep for the stack.
    // Folders still to walk, by their names relative to the source folder.
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = std::move(pending.back());
        pending.pop_back();
        const bool top = relative.empty();
        std::vector<fs::path> subfolders;
        std::error_code listing;
        fs::directory_iterator entries(folder / relative, listing);
        for (; !listing && entries != fs::directory_iterator(); entries.increment(listing)) {
            const std::string name = entries->path().filename().string();
            std::error_code ignored;
            // The link itself is looked at first: a link to a folder is not a way in.
            if (entries->is_symlink(ignored) || !entries->is_directory(ignored)) {
                // A link counts when it leads to a regular file.
                if (has_image_extension(name) && entries->is_regular_file(ignored))
                    listed.push_back({(relative / name).generic_string(), std::nullopt});
                continue;
            }
            if (!recursive || name.front() == '.')
                continue;
            const std::optional<Identity> id = identity_of(entries->path());
            if (!id || id == skipped || !entered.insert(*id).second)
                continue;
            subfolders.push_back(relative / name);
        }
        if (listing) {
            if (top) {
                ec = listing;
                return {};
            }
            listed.push_back({relative.generic_string(), listing.message()});
        }
        // Reversed onto the stack, so that they come off in the folder's order.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    return listed;
}

}  // namespace tolvane
