#include "source_listing.h"

#include "core/formats.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

bool has_image_extension(const std::string& name) {
    return !image_extension(name).empty();
}

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> identity_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// A subfolder is opened without following links: one put in its place since it was listed fails.
constexpr std::string_view REPLACED_BY_A_LINK = "replaced by a link since it was listed";

// An open folder, shared by the subfolders still to be entered from it.
struct OpenFolder {
    int fd;
    explicit OpenFolder(int descriptor) : fd(descriptor) {}
    ~OpenFolder() { ::close(fd); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
};

struct Pending {
    std::shared_ptr<OpenFolder> parent;  // null for the source folder itself
    std::string name;                    // in the parent
    std::string relative;                // from the source folder, '/' between folders
};

// The folder's entries, read from its own descriptor; false with errno set when it cannot be read.
bool read_names(int folder, std::vector<std::string>& names) {
    const int copy = ::dup(folder);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        ::close(copy);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

}  // namespace

std::vector<ListedSource> list_sources(const fs::path& folder, bool recursive, const fs::path& skip,
                                       std::error_code& ec) {
    ec.clear();
    std::vector<ListedSource> listed;
    const std::optional<Identity> skipped = identity_of(skip);
    std::set<Identity> entered;
    // Depth first, by hand rather than by recursion, so that no tree is too deep for the stack.
    // Each folder is opened from its open parent and never through a link, so neither a path
    // length limit nor a folder swapped for a link after it was seen changes what is walked. A
    // parent stays open while subfolders of it wait.
    std::vector<Pending> pending{{nullptr, folder.string(), ""}};
    while (!pending.empty()) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        const bool top = at.parent == nullptr;
        const auto fail = [&](int error) {
            if (top)
                ec = std::error_code(error, std::generic_category());
            else if (error == ELOOP || error == ENOTDIR)
                listed.push_back({at.relative, std::string(REPLACED_BY_A_LINK), true});
            else
                listed.push_back({at.relative, std::generic_category().message(error)});
        };
        // The source folder itself may be reached through a link: the user named it.
        const int fd = top ? ::open(at.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : ::openat(at.parent->fd, at.name.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Opened without following links: one put in the folder's place since it was seen.
            fail(errno);
            if (top)
                return {};
            continue;
        }
        const auto open = std::make_shared<OpenFolder>(fd);
        at.parent.reset();
        struct stat own {};
        if (::fstat(fd, &own) != 0) {
            fail(errno);
            if (top)
                return {};
            continue;
        }
        entered.insert({own.st_dev, own.st_ino});
        // A folder that can be read but not searched (r--) lists names whose files cannot be
        // opened: it fails as a whole rather than leaving its images out unsaid.
        std::vector<std::string> names;
        if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0 || !read_names(fd, names)) {
            fail(errno);
            if (top)
                return {};
            continue;
        }
        std::vector<Pending> subfolders;
        for (const std::string& name : names) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone since it was listed
            if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
                // A link counts when it leads to a regular file; a link to a folder is no way in.
                struct stat target {};
                if (has_image_extension(name) && ::fstatat(fd, name.c_str(), &target, 0) == 0 &&
                    S_ISREG(target.st_mode))
                    listed.push_back({at.relative.empty() ? name : at.relative + "/" + name,
                                      std::nullopt, false, uint64_t(target.st_size)});
                continue;
            }
            if (!recursive || name.front() == '.')
                continue;
            const Identity id{st.st_dev, st.st_ino};
            if (id == skipped || !entered.insert(id).second)
                continue;
            subfolders.push_back(
                {open, name, at.relative.empty() ? name : at.relative + "/" + name});
        }
        // Reversed onto the stack, so that they come off in the folder's order.
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
    return listed;
}

}  // namespace tolvane
