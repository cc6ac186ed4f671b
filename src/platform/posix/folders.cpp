/*
 * Opens, makes and removes folders, by path or by a name inside an open parent. Starting from the
 * parent's descriptor keeps the work in that same folder even if the path that led to it is
 * renamed. Functions taking an error_code clear it on success and fill it on failure.
 */
#include "platform/folders.h"

#include "platform/file_errors.h"
#include "platform/posix/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tolvane::platform {
namespace {

// A folder passed through is opened for its path alone, which needs no right to read it.
int access_flags(FolderUse use) {
    // O_DIRECTORY makes the open fail on anything but a folder. An O_PATH descriptor still serves
    // as the parent in later calls, but its entries cannot be listed.
    return (use == FolderUse::listing ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
}

FileHandle answer(int fd, std::error_code& ec) {
    if (fd < 0) {
        ec = last_error();
        return {};
    }
    ec.clear();
    return FileHandle(fd);
}

int native(const FileHandle& folder) {
    return static_cast<int>(folder.native());
}

}  // namespace

FileHandle open_folder(const std::filesystem::path& path, FolderUse use, std::error_code& ec) {
    return answer(::open(path.c_str(), access_flags(use)), ec);
}

FileHandle enter_folder(const FileHandle& parent, std::string_view name, FolderUse use,
                        std::error_code& ec) {
    const std::string text(name);
    const int fd = ::openat(native(parent), text.c_str(), access_flags(use) | O_NOFOLLOW);
    // A link or a plain file under that name fails with one of these codes, and both become a
    // single answer.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        ec = FileErrc::not_a_folder_here;
        return {};
    }
    return answer(fd, ec);
}

bool make_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec) {
    const std::string text(name);
    // The process's umask takes bits away from 0777; a name already in use fails with EEXIST.
    if (::mkdirat(native(parent), text.c_str(), 0777) != 0) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
}

bool remove_empty_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec) {
    const std::string text(name);
    if (::unlinkat(native(parent), text.c_str(), AT_REMOVEDIR) != 0) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
}

bool remove_empty_folder(const std::filesystem::path& path, std::error_code& ec) {
    if (::rmdir(path.c_str()) != 0) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
}

std::optional<std::filesystem::path> path_to_open_folder(const FileHandle& folder) {
    const std::filesystem::path by_descriptor = "/proc/self/fd/" + std::to_string(folder.native());
    struct stat st {};
    // The check fails where /proc is not mounted. The path holds only while the folder stays open,
    // as a closed descriptor's number can be reused.
    if (::stat(by_descriptor.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return by_descriptor;
}

}  // namespace tolvane::platform
