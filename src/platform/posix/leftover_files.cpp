#include "platform/leftover_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tolvane::platform {
namespace {

// A leftover is a file no process holds locked (a hidden NewFile is locked while it is written),
// of this user, still the file under that name when it goes.
void remove_if_abandoned(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
}

}  // namespace

void remove_leftovers(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    // Listed first and removed after, so that the listing never meets its own removals.
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_leftover_name(entry->d_name))
            found.emplace_back(entry->d_name);
    }
    for (const std::string& name : found)
        remove_if_abandoned(::dirfd(listing), name);
    ::closedir(listing);
}

namespace {

// Which folder this is, whatever its name: the file system's handle for it, which also tells a
// folder from an earlier one that had the same inode number; its device and inode number where
// the file system gives no handle.
std::string identity_of(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return {};
    std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    union {
        file_handle handle;
        char room[sizeof(file_handle) + MAX_HANDLE_SZ];
    } found{};
    found.handle.handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (::name_to_handle_at(AT_FDCWD, folder.c_str(), &found.handle, &mount, AT_SYMLINK_FOLLOW) ==
        0) {
        identity += ":" + std::to_string(found.handle.handle_type) + ":";
        identity.append(reinterpret_cast<const char*>(found.handle.f_handle),
                        found.handle.handle_bytes);
    }
    return identity;
}

}  // namespace

void remove_leftovers_once(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    const std::string identity = identity_of(folder);
    if (identity.empty())
        return;
    const std::lock_guard lock(mutex);
    if (done.insert(identity).second)
        remove_leftovers(folder);
}

}  // namespace tolvane::platform
