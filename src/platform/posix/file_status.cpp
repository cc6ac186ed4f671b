/*
 * Turns the system's stat answers into FileStatus values, for a path, a name inside an open folder
 * or an open file. Each of these queries fills a buffer and passes it with the call's result to
 * one helper, which either records the error and returns nothing or converts the buffer. The
 * identity query builds on the path query and drops the reason for a failure.
 */
#include "platform/file_status.h"

#include "platform/posix/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace tolvane::platform {
namespace {

FileTime time_of(const timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::folder;
    // Reached only for a status taken without following links, since a followed link reports its
    // target's mode.
    if (S_ISLNK(mode))
        return FileKind::link;
    return FileKind::other;
}

FileStatus status_from(const struct stat& st) {
    FileStatus status;
    status.kind = kind_of(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.times = {time_of(st.st_atim), time_of(st.st_mtim)};
    status.changed = time_of(st.st_ctim);
    // Device and inode number go together because two file systems can use the same inode number.
    status.identity = {static_cast<std::uint64_t>(st.st_dev), 0,
                       static_cast<std::uint64_t>(st.st_ino)};
    return status;
}

std::optional<FileStatus> answer(int result, const struct stat& st, std::error_code& ec) {
    if (result != 0) {
        // errno is read here, so nothing that could change it may come between the system call and
        // this helper.
        ec = last_error();
        return std::nullopt;
    }
    ec.clear();
    return status_from(st);
}

}  // namespace

std::optional<FileStatus> status_of(const std::filesystem::path& path, Links links,
                                    std::error_code& ec) {
    struct stat st {};
    const int result =
        links == Links::followed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    return answer(result, st, ec);
}

std::optional<FileStatus> status_in(const FileHandle& folder, std::string_view name, Links links,
                                    std::error_code& ec) {
    struct stat st {};
    const std::string text(name);
    const int flags = links == Links::followed ? 0 : AT_SYMLINK_NOFOLLOW;
    const int result = ::fstatat(static_cast<int>(folder.native()), text.c_str(), &st, flags);
    return answer(result, st, ec);
}

std::optional<FileStatus> status_of(const FileHandle& file, std::error_code& ec) {
    struct stat st {};
    return answer(::fstat(static_cast<int>(file.native()), &st), st, ec);
}

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = status_of(path, Links::followed, ec);
    if (!status)
        return std::nullopt;
    return status->identity;
}

}  // namespace tolvane::platform
