#include "platform/folder_listing.h"

#include "platform/windows/native_files.h"
#include "platform/windows/wide_text.h"

#include <cstring>
#include <vector>

namespace tolvane::platform {

// Read from the open folder's own handle, as POSIX systems read a descriptor, rather than by its
// path (FindFirstFileExW), so that what is listed is the folder that was entered. A folder's
// right to be searched is not checked: Windows gives everyone the right to pass through folders.
std::vector<FolderEntry> list_folder(const FileHandle& folder, std::error_code& ec) {
    ec.clear();
    std::vector<FolderEntry> entries;
    // Aligned as the entries inside it must be.
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(native(folder), kind, buffer.data(),
                                            static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
            if (::GetLastError() == ERROR_NO_MORE_FILES)
                return entries;
            ec = last_error();
            return {};
        }
        kind = FileFullDirectoryInfo;
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                FolderEntry listed{from_wide(name)};
                const DWORD attributes = entry->FileAttributes;
                // For a reparse point, the size of its extended attributes is its tag instead.
                if (is_link_tag(attributes, entry->EaSize)) {
                    listed.kind = FileKind::link;
                } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    listed.kind = FileKind::folder;
                } else {
                    listed.kind = FileKind::regular;
                    listed.size = static_cast<std::uint64_t>(entry->EndOfFile.QuadPart);
                }
                entries.push_back(std::move(listed));
            }
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

}  // namespace tolvane::platform
