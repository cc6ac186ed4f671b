#include "platform/leftover_files.h"

#include "platform/file_status.h"
#include "platform/windows/system_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane::platform {
namespace {

// A leftover is a file no process holds open: a NewFile being written is held open from the
// moment it exists, so the open that shares nothing fails on it.
void remove_if_abandoned(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FILE_DISPOSITION_INFO disposition{TRUE};
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    ::CloseHandle(file);
}

}  // namespace

void remove_leftovers(const std::filesystem::path& folder) {
    std::wstring inside = system_path(folder);
    if (!inside.ends_with(L'\\'))
        inside += L'\\';
    const std::wstring pattern = inside + L".tolvane-*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> names;
    do {
        const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & skipped) == 0 && is_leftover_name(from_wide(found.cFileName)))
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::wstring& name : names)
        remove_if_abandoned(inside + name);
}

// A folder is known by its volume and its number there, whose upper part NTFS counts up each time
// the number is given to a new file again. (Not by its creation time: where the file system keeps
// none, as under Wine, what is reported moves with every file made inside.)
void remove_leftovers_once(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::set<FileIdentity> done;
    const std::optional<FileIdentity> identity = identity_of(folder);
    if (!identity)
        return;
    const std::lock_guard lock(mutex);
    if (done.insert(*identity).second)
        remove_leftovers(folder);
}

}  // namespace tolvane::platform
