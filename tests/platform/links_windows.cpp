/*
 * Makes the links through the Win32 API, with paths passed through long_path first. A folder link
 * starts as a new empty folder, which is opened and given reparse data that turns it into a
 * junction. A file link is a symbolic link, looked up again by name before success is reported.
 */
#include "links.h"

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace tolvane::testing {
namespace {

// The layout of a mount point's reparse data (ntifs.h's REPARSE_DATA_BUFFER, for that tag).
struct MountPointData {
    DWORD tag;
    WORD length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    wchar_t names[1];
};

}  // namespace

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    if (!::CreateDirectoryW(platform::long_path(link).c_str(), nullptr))
        return false;
    // Backup semantics are what lets CreateFileW open a folder, and the reparse flag opens the
    // folder itself instead of following where it leads.
    const HANDLE folder =
        ::CreateFileW(platform::long_path(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    // The target as the system reads it (\??\C:\...), then as it is shown, both ending with a
    // null character.
    const std::wstring print = std::filesystem::absolute(target).lexically_normal().wstring();
    const std::wstring substitute = L"\\??\\" + print;
    // Sizes are in bytes and count both null characters. For C:\a, print has 4 characters and
    // substitute 8, so the names take 28 bytes and the buffer 16 + 28 = 44.
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(MountPointData, names) + names);
    auto* data = reinterpret_cast<MountPointData*>(buffer.data());
    data->tag = IO_REPARSE_TAG_MOUNT_POINT;
    // The length leaves out the 8 bytes of tag, length and reserved: 36 for that example.
    data->length = static_cast<WORD>(buffer.size() - 8);
    data->substitute_offset = 0;
    data->substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // The stored lengths leave out the null characters, but this offset steps over the first one:
    // 18 bytes for C:\a, after a substitute of 16.
    data->print_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
    data->print_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::memcpy(data->names, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(data->names + substitute.size() + 1, print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made =
        ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    ::CloseHandle(folder);
    if (!made)
        ::RemoveDirectoryW(platform::long_path(link).c_str());
    return made;
}

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
    // Some systems say they made it and made nothing (Wine 8): it must be there, as a link.
    const std::wstring name = platform::long_path(link);
    if (!::CreateSymbolicLinkW(name.c_str(), platform::long_path(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the reparse bit
    // means anything.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace tolvane::testing
