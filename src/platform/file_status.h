#pragma once

#include "platform/file_handle.h"
#include "platform/file_times.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tolvane::platform {

// Which file a name leads to, whatever name it is reached by: the device and inode number on
// POSIX systems, the volume's serial number and the file's id on Windows (128 bits there).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file_high = 0;
    std::uint64_t file_low = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What a name leads to. `link` only where links are not followed: a symbolic link, and on Windows
// a junction or a mount point too (a reparse point that names another place); other reparse
// points (a file kept in the cloud, say) are what they hold.
enum class FileKind { regular, folder, link, other };

enum class Links { followed, not_followed };

struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    FileTimes times;
    // When the file's content or attributes last changed, which no program can set back.
    FileTime changed;
    FileIdentity identity;
};

// What the system says of `path`, of the file `name` of an open folder (one name, no separator),
// or of an open file. Nothing, with `ec` set, when it cannot tell; a name that leads nowhere sets
// std::errc::no_such_file_or_directory.
std::optional<FileStatus> status_of(const std::filesystem::path& path, Links links,
                                    std::error_code& ec);
std::optional<FileStatus> status_in(const FileHandle& folder, std::string_view name, Links links,
                                    std::error_code& ec);
std::optional<FileStatus> status_of(const FileHandle& file, std::error_code& ec);

// The identity of what `path` leads to, through links; nothing when it leads nowhere.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);

}  // namespace tolvane::platform
