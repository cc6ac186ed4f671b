#include "platform/file_status.h"

#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <cstring>

namespace tolvane::platform {
namespace {

// The file's id within its volume: the 128 bits of FileIdInfo where the file system gives them
// (ReFS needs all of them), the 64 of the file index elsewhere, which NTFS's 128 extend with
// zeros.
FileIdentity identity_from(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file_low = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        std::uint64_t parts[2];
        static_assert(sizeof parts == sizeof id.FileId);
        std::memcpy(parts, &id.FileId, sizeof parts);
        identity.file_low = parts[0];
        identity.file_high = parts[1];
    }
    return identity;
}

}  // namespace

std::optional<FileStatus> status_of(const FileHandle& file, std::error_code& ec) {
    const HANDLE handle = native(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        // A device or a pipe: nothing of a file to tell but what it is.
        ec.clear();
        return FileStatus{};
    }
    if (!information_of(handle, info, ec))
        return std::nullopt;
    FileStatus status;
    if (is_link(handle))
        status.kind = FileKind::link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.kind = FileKind::folder;
    else
        status.kind = FileKind::regular;
    status.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.times = {file_time_of(info.ftLastAccessTime), file_time_of(info.ftLastWriteTime)};
    FILE_BASIC_INFO basic{};
    status.changed = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                         ? file_time_of(basic.ChangeTime)
                         : status.times.modified;
    status.identity = identity_from(handle, info);
    return status;
}

std::optional<FileStatus> status_of(const std::filesystem::path& path, Links links,
                                    std::error_code& ec) {
    // Folders open only with backup semantics; no right to read the file is needed.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                        (links == Links::not_followed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle = ::CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return std::nullopt;
    }
    return status_of(owned(handle), ec);
}

std::optional<FileStatus> status_in(const FileHandle& folder, std::string_view name, Links links,
                                    std::error_code& ec) {
    const ULONG options =
        FILE_OPEN_FOR_BACKUP_INTENT | (links == Links::not_followed ? FILE_OPEN_REPARSE_POINT : 0);
    const FileHandle file =
        open_relative(folder, name, FILE_READ_ATTRIBUTES, FILE_OPEN, options, ec);
    if (!file.is_open())
        return std::nullopt;
    return status_of(file, ec);
}

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = status_of(path, Links::followed, ec);
    if (!status)
        return std::nullopt;
    return status->identity;
}

}  // namespace tolvane::platform
