#include "platform/folders.h"

#include "platform/file_errors.h"
#include "platform/file_status.h"
#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <winternl.h>

#include <vector>

namespace tolvane::platform {
namespace {

ACCESS_MASK access_for(FolderUse use) {
    const ACCESS_MASK pass = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    return use == FolderUse::listing ? pass | FILE_LIST_DIRECTORY : pass;
}

// Removes the open folder when it is empty, and not when a link stands in its place: the link
// would go, not a folder of ours.
bool remove_if_empty(FileHandle folder, std::error_code& ec) {
    if (!folder.is_open())
        return false;
    if (is_link(native(folder))) {
        ec = FileErrc::not_a_folder_here;
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(native(folder), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return folder.close();
}

}  // namespace

FileHandle open_folder(const std::filesystem::path& path, FolderUse use, std::error_code& ec) {
    const HANDLE handle =
        ::CreateFileW(long_path(path).c_str(), access_for(use), SHARE_ALL, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return {};
    }
    FileHandle folder = owned(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!information_of(handle, info, ec))
        return {};
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return {};
    }
    return folder;
}

FileHandle enter_folder(const FileHandle& parent, std::string_view name, FolderUse use,
                        std::error_code& ec) {
    // The name itself is opened, whatever it is, and only a folder goes on: a file fails at once,
    // a link to a folder (or a junction) opens as the link, which is refused here.
    FileHandle folder = open_relative(
        parent, name, access_for(use), FILE_OPEN,
        FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, ec);
    if (ec == std::errc::not_a_directory || (folder.is_open() && is_link(native(folder)))) {
        ec = FileErrc::not_a_folder_here;
        return {};
    }
    return folder;
}

bool make_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec) {
    const FileHandle made = open_relative(
        parent, name, FILE_LIST_DIRECTORY, FILE_CREATE,
        FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, ec);
    return made.is_open();
}

bool remove_empty_folder_in(const FileHandle& parent, std::string_view name, std::error_code& ec) {
    return remove_if_empty(
        open_relative(parent, name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT,
                      ec),
        ec);
}

bool remove_empty_folder(const std::filesystem::path& path, std::error_code& ec) {
    const HANDLE handle = ::CreateFileW(
        long_path(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = last_error();
        return false;
    }
    FileHandle folder = owned(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!information_of(handle, info, ec))
        return false;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return remove_if_empty(std::move(folder), ec);
}

std::optional<std::filesystem::path> path_to_open_folder(const FileHandle& folder) {
    std::vector<wchar_t> text(512);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(native(folder), text.data(),
                                                    static_cast<DWORD>(text.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return std::nullopt;
        if (n < text.size())
            break;
        text.resize(n + 1);
    }
    std::wstring path(text.data());
    // Given with the \\?\ prefix; long_path puts it back where a path needs it.
    if (path.rfind(LR"(\\?\UNC\)", 0) == 0)
        path = LR"(\\)" + path.substr(8);
    else if (path.rfind(LR"(\\?\)", 0) == 0)
        path = path.substr(4);
    // Windows follows the folder through renames; Wine gives the name it was opened by, which
    // may lead elsewhere by now: only a path that still leads to the folder is given.
    std::error_code ec;
    const auto own = status_of(folder, ec);
    const auto there = identity_of(path);
    if (!own || !there || own->identity != *there)
        return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace tolvane::platform
