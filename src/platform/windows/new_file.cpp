#include "platform/new_file.h"

#include "platform/leftover_files.h"
#include "platform/windows/system_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

HANDLE handle_of(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.native());
}

constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

PlaceOutcome placed() {
    return {Placed::placed, 0};
}

PlaceOutcome taken() {
    return {Placed::name_taken, 0};
}

PlaceOutcome failed(DWORD error) {
    return {Placed::failed, int(error)};
}

// FileRenameInfoEx (Windows 10 1709 and later), which MinGW's headers declare only for a later
// _WIN32_WINNT than they set: it follows FileDispositionInfoEx, after
// FileIdExtdDirectoryRestartInfo.
constexpr auto RENAME_INFO_EX = FILE_INFO_BY_HANDLE_CLASS(FileIdExtdDirectoryRestartInfo + 2);
static_assert(int(RENAME_INFO_EX) == 22);

bool name_exists(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// What a Windows before 10 (1709), or a file system without the extended rename, answers to it.
bool rename_unknown(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Shown once it has its name: the attribute it was hidden by goes, the dates given stay (a date
// of 0 leaves the file's as it is).
DWORD unhide(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return ::GetLastError();
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    basic.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_HIDDEN);
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

// The file renamed through a handle of its own, the name's own file system deciding at once
// whether the name is free: POSIX semantics, so that a file replaced may still be open elsewhere.
// ERROR_SUCCESS when renamed.
DWORD rename_by_handle(HANDLE file, const std::wstring& to, bool replace) {
    const HANDLE renaming = ::ReOpenFile(file, DELETE | SYNCHRONIZE, SHARED, 0);
    if (renaming == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    const std::size_t name_bytes = to.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags =
        FILE_RENAME_FLAG_POSIX_SEMANTICS | (replace ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS : 0);
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(name_bytes);
    std::memcpy(info->FileName, to.data(), name_bytes);
    const BOOL renamed =
        ::SetFileInformationByHandle(renaming, RENAME_INFO_EX, info, DWORD(buffer.size()));
    const DWORD error = renamed ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(renaming);
    return error;
}

// The path without the \\?\ prefix where it is short enough to need none.
std::wstring within_old_limit(const std::wstring& path) {
    std::wstring plain = path;
    if (plain.starts_with(LR"(\\?\UNC\)"))
        plain = LR"(\\)" + plain.substr(8);
    else if (plain.starts_with(LR"(\\?\)"))
        plain = plain.substr(4);
    return plain.size() < MAX_PATH ? plain : path;
}

}  // namespace

// Windows has no unnamed files: the file is hidden in the folder under a name that the next run
// knows for a leftover if this one is killed, and held open, sharing with no one the right to
// delete it that remove_leftovers asks for, from the moment it exists.
NewFile::NewFile(const fs::path& folder) : folder_(folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path hidden = folder / random_leftover_name();
        const std::wstring wide = system_path(hidden);
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARED,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = FileHandle(reinterpret_cast<FileHandle::Native>(file));
            hidden_path_ = hidden;
            // The prefix only where the name needs it: libraries that take a path apart (the C++
            // library's own among them) do not all read it.
            name_ = from_wide(within_old_limit(wide));
            return;
        }
        if (!name_exists(::GetLastError())) {
            error_ = int(::GetLastError());
            return;
        }
    }
    error_ = ERROR_FILE_EXISTS;
}

NewFile::~NewFile() {
    if (!file_.is_open() || placed_)
        return;
    // Removed through its own handle once all are closed; by its name if that is refused.
    bool removed = false;
    const HANDLE removing = ::ReOpenFile(handle_of(file_), DELETE, SHARED, 0);
    if (removing != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        removed = ::SetFileInformationByHandle(removing, FileDispositionInfo, &disposition,
                                               sizeof disposition) != 0;
        ::CloseHandle(removing);
    }
    file_.close();
    if (!removed)
        ::DeleteFileW(system_path(hidden_path_).c_str());
}

PlaceOutcome NewFile::place(const fs::path& path, bool replace) {
    if (!file_.is_open())
        return failed(error_ != 0 ? DWORD(error_) : ERROR_INVALID_HANDLE);
    if (const DWORD error = unhide(handle_of(file_)); error != ERROR_SUCCESS)
        return failed(error);
    const std::wstring to = system_path(path);
    DWORD error = rename_by_handle(handle_of(file_), to, replace);
    if (rename_unknown(error)) {
        // The move by names, which replaces only when asked as well, and is on the disk when it
        // returns.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        error = ::MoveFileExW(system_path(hidden_path_).c_str(), to.c_str(), flags)
                    ? ERROR_SUCCESS
                    : ::GetLastError();
    }
    if (error == ERROR_SUCCESS) {
        placed_ = true;
        hidden_path_.clear();
        return placed();
    }
    return !replace && name_exists(error) ? taken() : failed(error);
}

bool name_taken(const fs::path& path) {
    if (::GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = ::GetLastError();
    // Anything else (no access to it, a file another program holds) is something there.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
}

void _simulate_file_system_without_links(bool) {}

void _simulate_file_system_without_unnamed_files(bool) {}

}  // namespace tolvane::platform
