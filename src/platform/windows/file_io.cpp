#include "platform/file_io.h"

#include "platform/windows/system_path.h"

#include <windows.h>

namespace tolvane::platform {
namespace {

HANDLE handle_of(FileHandle::Native file) {
    return reinterpret_cast<HANDLE>(file);
}

// Every file of ours is opened sharing everything, so that none of our own handles stands in the
// way of another's read, or of the rename that places a new file.
constexpr DWORD SHARED = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Emptied once open rather than by CREATE_ALWAYS or TRUNCATE_EXISTING, which Windows refuses on a
// hidden file: the new file that becomes an output is one while it is written.
OpenedByName opened(const std::filesystem::path& path, DWORD access, DWORD disposition,
                    bool empty) {
    const HANDLE file = ::CreateFileW(system_path(path).c_str(), access, SHARED, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {FileHandle(), int(::GetLastError())};
    FileHandle owned(reinterpret_cast<FileHandle::Native>(file));
    if (empty && !::SetEndOfFile(file))
        return {FileHandle(), int(::GetLastError())};
    return {std::move(owned), 0};
}

// Windows counts the bytes of one read or write in 32 bits: a gibibyte at most at a call.
DWORD at_most_a_gibibyte(std::size_t size) {
    return size > (std::size_t(1) << 30) ? DWORD(1) << 30 : DWORD(size);
}

}  // namespace

OpenedByName open_to_write(const std::filesystem::path& path) {
    return opened(path, GENERIC_WRITE, OPEN_ALWAYS, true);
}

OpenedByName open_to_rewrite(const std::filesystem::path& path) {
    return opened(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true);
}

OpenedByName open_to_read(const std::filesystem::path& path) {
    return opened(path, GENERIC_READ, OPEN_EXISTING, false);
}

Moved write_some(FileHandle::Native file, const void* data, std::size_t size) {
    DWORD written = 0;
    if (!::WriteFile(handle_of(file), data, at_most_a_gibibyte(size), &written, nullptr))
        return {-1, int(::GetLastError())};
    if (written == 0 && size > 0)
        return {-1, ERROR_DISK_FULL};
    return {std::int64_t(written), 0};
}

Moved read_some(FileHandle::Native file, void* data, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(handle_of(file), data, at_most_a_gibibyte(size), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_HANDLE_EOF ? Moved{0, 0} : Moved{-1, int(error)};
    }
    return {std::int64_t(got), 0};
}

int read_exactly(FileHandle::Native file, void* data, std::size_t size) {
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
        const Moved got = read_some(file, at, size);
        if (got.error != 0)
            return got.error;
        if (got.bytes == 0)
            return ERROR_HANDLE_EOF;
        at += got.bytes;
        size -= std::size_t(got.bytes);
    }
    return 0;
}

Moved seek(FileHandle::Native file, std::int64_t offset, SeekFrom from) {
    const DWORD method = from == SeekFrom::start ? FILE_BEGIN
                         : from == SeekFrom::end ? FILE_END
                                                 : FILE_CURRENT;
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(handle_of(file), distance, &position, method))
        return {-1, int(::GetLastError())};
    return {std::int64_t(position.QuadPart), 0};
}

Moved size_of(FileHandle::Native file) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_of(file), &size))
        return {-1, int(::GetLastError())};
    return {std::int64_t(size.QuadPart), 0};
}

int flush_to_disk(FileHandle::Native file) {
    return ::FlushFileBuffers(handle_of(file)) ? 0 : int(::GetLastError());
}

int close_file(FileHandle& file) {
    if (!file.is_open())
        return 0;
    return ::CloseHandle(handle_of(file.release())) ? 0 : int(::GetLastError());
}

}  // namespace tolvane::platform
