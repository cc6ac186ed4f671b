#include "source_listing.h"

#include "core/formats.h"
#include "platform/file_errors.h"
#include "platform/file_status.h"
#include "platform/folder_listing.h"
#include "platform/folders.h"
#include "platform/utf8_paths.h"

#include <memory>
#include <set>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

bool has_image_extension(const std::string& name) {
    return !image_extension(name).empty();
}

namespace {

using platform::FileIdentity;
using platform::FileKind;
using platform::FolderUse;

// A subfolder is opened without following links: one put in its place since it was listed fails.
constexpr std::string_view REPLACED_BY_A_LINK = "replaced by a link since it was listed";

struct Pending {
    std::shared_ptr<const platform::FileHandle> parent;  // null for the source folder itself
    std::string name;                                    // in the parent
    std::string relative;  // from the source folder, '/' between folders
};

}  // namespace

std::vector<ListedSource> list_sources(const fs::path& folder, bool recursive, const fs::path& skip,
                                       std::error_code& ec) {
    ec.clear();
    std::vector<ListedSource> listed;
    const std::optional<FileIdentity> skipped = platform::identity_of(skip);
    std::set<FileIdentity> entered;
    // Depth first, by hand rather than by recursion, so that no tree is too deep for the stack.
    // Each folder is opened from its open parent and never through a link, so neither a path
    // length limit nor a folder swapped for a link after it was seen changes what is walked. A
    // parent stays open while subfolders of it wait.
    std::vector<Pending> pending{{nullptr, "", ""}};
    while (!pending.empty()) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        const bool top = at.parent == nullptr;
        const auto fail = [&](const std::error_code& error) {
            if (top)
                ec = error;
            else if (error == platform::FileErrc::not_a_folder_here)
                listed.push_back({at.relative, std::string(REPLACED_BY_A_LINK), true});
            else
                listed.push_back({at.relative, error.message()});
        };
        std::error_code error;
        // The source folder itself may be reached through a link: the user named it.
        const auto open = std::make_shared<const platform::FileHandle>(
            top ? platform::open_folder(folder, FolderUse::listing, error)
                : platform::enter_folder(*at.parent, at.name, FolderUse::listing, error));
        if (!open->is_open()) {
            fail(error);
            if (top)
                return {};
            continue;
        }
        at.parent.reset();
        const auto own = platform::status_of(*open, error);
        if (!own) {
            fail(error);
            if (top)
                return {};
            continue;
        }
        entered.insert(own->identity);
        // A folder that can be read but not searched (r--) lists names whose files cannot be
        // opened: it fails as a whole rather than leaving its images out unsaid.
        const std::vector<platform::FolderEntry> entries = platform::list_folder(*open, error);
        if (error) {
            fail(error);
            if (top)
                return {};
            continue;
        }
        std::vector<Pending> subfolders;
        for (const platform::FolderEntry& entry : entries) {
            const std::string& name = entry.name;
            const std::string relative = at.relative.empty() ? name : at.relative + "/" + name;
            if (entry.kind != FileKind::folder) {
                if (!has_image_extension(name))
                    continue;
                if (entry.kind == FileKind::regular) {
                    listed.push_back({relative, std::nullopt, false, entry.size});
                    continue;
                }
                // A link counts when it leads to a regular file; a link to a folder is no way in.
                const auto target =
                    entry.kind == FileKind::link
                        ? platform::status_in(*open, name, platform::Links::followed, error)
                        : std::nullopt;
                if (target && target->kind == FileKind::regular)
                    listed.push_back({relative, std::nullopt, false, target->size});
                continue;
            }
            if (!recursive || name.front() == '.')
                continue;
            const auto id = platform::status_in(*open, name, platform::Links::not_followed, error);
            if (!id)
                continue;  // gone since it was listed
            if (id->identity == skipped || !entered.insert(id->identity).second)
                continue;
            subfolders.push_back({open, name, relative});
        }
        // Reversed onto the stack, so that they come off in the folder's order.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    return listed;
}

}  // namespace tolvane
