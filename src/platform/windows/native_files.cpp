/*
 * Turns what Windows calls report into the forms the portable code works with, and opens names
 * from folder handles. Failures from GetLastError and from NtCreateFile's status end up as codes
 * in one shared error category, which words them and maps the common ones to portable conditions.
 * Both time overloads meet in one conversion to Unix seconds and nanoseconds. The functions that
 * take an error_code clear it on success and set it on failure, so a caller can reuse one across
 * calls.
 */
#include "platform/windows/native_files.h"

#include "platform/windows/wide_text.h"

#include <winternl.h>

#include <string>

namespace tolvane::platform {
namespace {

class WindowsCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD n = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
            reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        // Copied before LocalFree, since FormatMessageW allocated the buffer; a failed call leaves
        // an empty string, which takes the numeric wording below.
        std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
        ::LocalFree(text);
        // The system's texts end with a full stop and a line break; ours go on one line.
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        if (wide.empty())
            return "Windows error " + std::to_string(static_cast<unsigned long>(code));
        return from_wide(wide);
    }

    std::error_condition default_error_condition(int code) const noexcept override {
        switch (static_cast<DWORD>(code)) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
            case ERROR_BAD_NETPATH:
                return std::errc::no_such_file_or_directory;
            case ERROR_ALREADY_EXISTS:
            case ERROR_FILE_EXISTS:
                return std::errc::file_exists;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return std::errc::permission_denied;
            // enter_folder compares with not_a_directory to detect a file where a folder was
            // wanted, so this mapping must stay.
            case ERROR_DIRECTORY:
                return std::errc::not_a_directory;
            case ERROR_DIR_NOT_EMPTY:
                return std::errc::directory_not_empty;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return std::errc::no_space_on_device;
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY:
                return std::errc::not_enough_memory;
            case ERROR_FILENAME_EXCED_RANGE:
                return std::errc::filename_too_long;
            case ERROR_WRITE_PROTECT:
                return std::errc::read_only_file_system;
            case ERROR_NOT_SUPPORTED:
            case ERROR_INVALID_FUNCTION:
                return std::errc::not_supported;
            default:
                // Other codes keep their number in this category and so equal no std::errc.
                return {code, *this};
        }
    }
};

}  // namespace

const std::error_category& windows_category() {
    // Error categories compare by address, so every code has to refer to this one object.
    static const WindowsCategory category;
    return category;
}

FileTime file_time_of(LARGE_INTEGER ticks) {
    // 1601-01-01 to 1970-01-01 in tenths of microseconds.
    constexpr std::int64_t UNIX_EPOCH = 116444736000000000LL;
    constexpr std::int64_t PER_SECOND = 10000000LL;
    const std::int64_t since = ticks.QuadPart - UNIX_EPOCH;
    std::int64_t seconds = since / PER_SECOND;
    std::int64_t rest = since % PER_SECOND;
    // Division rounds toward zero, but the fraction must not be negative: one tick before 1970
    // gives 0 and -1, which become second -1 and 9999999 ticks, or 999999900 nanoseconds.
    if (rest < 0) {
        rest += PER_SECOND;
        --seconds;
    }
    return {seconds, static_cast<std::uint32_t>(rest * 100)};
}

FileTime file_time_of(const FILETIME& time) {
    LARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = static_cast<LONG>(time.dwHighDateTime);
    return file_time_of(ticks);
}

FileHandle open_relative(const FileHandle& parent, std::string_view name, ACCESS_MASK access,
                         ULONG disposition, ULONG options, std::error_code& ec) {
    std::wstring wide = to_wide(name);
    // One name only: a separator would walk on without the checks of each step.
    if (wide.empty() || wide.find_first_of(L"\\/") != std::wstring::npos || wide == L"." ||
        wide == L".." || wide.size() * sizeof(wchar_t) > 0xFFFE) {
        ec = windows_error(ERROR_INVALID_NAME);
        return {};
    }
    UNICODE_STRING text;
    // Borrows the buffer of `wide`, which must stay alive and unchanged until NtCreateFile
    // returns.
    text.Buffer = wide.data();
    text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, native(parent), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // Synchronous handles require SYNCHRONIZE, so it is added here for callers that ask only for
    // FILE_READ_ATTRIBUTES or the like.
    const NTSTATUS status = ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                           FILE_ATTRIBUTE_NORMAL, SHARE_ALL, disposition,
                                           options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        // NtCreateFile returns its status rather than setting the last error, hence the
        // translation instead of last_error().
        ec = windows_error(::RtlNtStatusToDosError(status));
        return {};
    }
    ec.clear();
    return owned(handle);
}

bool is_link(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // A failed query counts as not a link, and the caller is not told of the failure.
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    return is_link_tag(tag.FileAttributes, tag.ReparseTag);
}

bool information_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& info, std::error_code& ec) {
    if (!::GetFileInformationByHandle(file, &info)) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
}

}  // namespace tolvane::platform
