#include "platform/file_attributes.h"

#include <windows.h>

#include <atomic>

namespace tolvane::platform {
namespace {

std::atomic<SetBitsCall> g_set_bits{nullptr};
std::atomic<SetDatesCall> g_set_dates{nullptr};

FILETIME file_time(const FileDate& date) {
    const std::uint64_t steps = windows_file_time(date);
    return {DWORD(steps & 0xFFFFFFFFu), DWORD(steps >> 32)};
}

}  // namespace

int set_file_dates(FileHandle::Native file, const FileDates& dates) {
    if (const SetDatesCall call = g_set_dates)
        return call(file, dates);
    const FILETIME accessed = file_time(dates.accessed);
    const FILETIME modified = file_time(dates.modified);
    return ::SetFileTime(reinterpret_cast<HANDLE>(file), nullptr, &accessed, &modified)
               ? 0
               : int(::GetLastError());
}

unsigned creation_mask() {
    return 0;
}

std::optional<unsigned> permission_bits_at(const std::filesystem::path&) {
    return std::nullopt;
}

// A new file's access is what its folder passes on to it; a file it replaces lends it nothing.
int set_permission_bits(FileHandle::Native file, unsigned bits) {
    if (const SetBitsCall call = g_set_bits)
        return call(file, bits);
    return ERROR_NOT_SUPPORTED;
}

// What Windows answers for an attribute that the file system (or the server of a share) does not
// hold at all.
bool attribute_not_held(int error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_CALL_NOT_IMPLEMENTED;
}

void _replace_attribute_calls(SetBitsCall set_bits, SetDatesCall set_dates) {
    g_set_bits = set_bits;
    g_set_dates = set_dates;
}

}  // namespace tolvane::platform
