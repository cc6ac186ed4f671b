#include "platform/file_reading.h"

#include "platform/file_errors.h"
#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <winternl.h>

#include <algorithm>

namespace tolvane::platform {
namespace {

// A regular file is one of the disk that is no folder: a name in a folder cannot lead to a
// device or a pipe, but a path can ("\\.\pipe\x").
OpenedFile checked(FileHandle handle, std::error_code& ec) {
    OpenedFile file;
    if (!handle.is_open())
        return file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(native(handle)) != FILE_TYPE_DISK) {
        ec = FileErrc::not_a_regular_file;
        return file;
    }
    if (!information_of(native(handle), info, ec))
        return file;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ec = FileErrc::not_a_regular_file;
        return file;
    }
    file.handle = std::move(handle);
    file.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    file.times = {file_time_of(info.ftLastAccessTime), file_time_of(info.ftLastWriteTime)};
    return file;
}

}  // namespace

OpenedFile open_for_reading(const std::filesystem::path& path, std::error_code& ec) {
    // With backup semantics a folder opens too, and is refused as what it is. The open never
    // waits: another program holding the file without sharing it fails it at once.
    const HANDLE handle = ::CreateFileW(long_path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return {};
    }
    ec.clear();
    return checked(owned(handle), ec);
}

OpenedFile open_for_reading_in(const FileHandle& folder, std::string_view name,
                               std::error_code& ec) {
    FileHandle handle =
        open_relative(folder, name, GENERIC_READ, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, ec);
    return checked(std::move(handle), ec);
}

std::size_t read_at(const FileHandle& file, std::uint64_t offset, void* into, std::size_t n,
                    std::error_code& ec) {
    ec.clear();
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    while (got < n) {
        // The offset travels with each read, so reads of one handle from several threads meet
        // nowhere.
        OVERLAPPED at{};
        const std::uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        DWORD read = 0;
        if (!::ReadFile(native(file), bytes + got, asked, &read, &at)) {
            if (::GetLastError() != ERROR_HANDLE_EOF)
                ec = last_error();
            break;
        }
        if (read == 0)
            break;
        got += read;
    }
    return got;
}

std::optional<std::uint64_t> size_now(const FileHandle& file, std::error_code& ec) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(native(file), &size)) {
        ec = last_error();
        return std::nullopt;
    }
    ec.clear();
    return static_cast<std::uint64_t>(size.QuadPart);
}

FileHandle duplicate(const FileHandle& file, std::error_code& ec) {
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, native(file), process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        ec = last_error();
        return {};
    }
    ec.clear();
    return owned(copy);
}

}  // namespace tolvane::platform
