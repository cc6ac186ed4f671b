#include "platform/folder_listing.h"

#include "platform/posix/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform {
namespace {

// The folder's names, read from its own descriptor; false with errno set when it cannot be read.
bool read_names(int folder, std::vector<std::string>& names) {
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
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

std::vector<FolderEntry> list_folder(const FileHandle& folder, std::error_code& ec) {
    const int fd = static_cast<int>(folder.native());
    std::vector<std::string> names;
    // A folder that can be read but not searched (r--) lists names whose files cannot be opened.
    if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0 || !read_names(fd, names)) {
        ec = last_error();
        return {};
    }
    ec.clear();
    std::vector<FolderEntry> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        std::error_code gone;
        const auto status = status_in(folder, name, Links::not_followed, gone);
        if (!status)
            continue;
        entries.push_back(
            {std::move(name), status->kind, status->kind == FileKind::regular ? status->size : 0});
    }
    return entries;
}

}  // namespace tolvane::platform
