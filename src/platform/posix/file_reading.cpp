/*
 * Opens regular files for reading and reads them at explicit offsets, with an error_code that is
 * cleared on success. Both ways of opening end in one check, which takes size and times from the
 * descriptor, so they describe the file really opened even if its name has since passed to
 * another. Reads leave the descriptor's offset alone, so a duplicate, which shares that offset, is
 * not disturbed.
 */
#include "platform/file_reading.h"

#include "platform/file_errors.h"
#include "platform/posix/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tolvane::platform {
namespace {

// Without blocking: a FIFO opens at once instead of waiting for a writer, and a terminal does not
// become the process's own.
constexpr int READING_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileTime time_of(const timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

OpenedFile checked(int fd, std::error_code& ec) {
    OpenedFile file;
    if (fd < 0) {
        ec = last_error();
        return file;
    }
    FileHandle handle(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ec = last_error();
        return file;
    }
    // A read-only open also succeeds on folders, FIFOs and devices, whose st_size is no count of
    // bytes to read.
    if (!S_ISREG(st.st_mode)) {
        ec = FileErrc::not_a_regular_file;
        return file;
    }
    ec.clear();
    file.handle = std::move(handle);
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.times = {time_of(st.st_atim), time_of(st.st_mtim)};
    return file;
}

}  // namespace

OpenedFile open_for_reading(const std::filesystem::path& path, std::error_code& ec) {
    return checked(::open(path.c_str(), READING_FLAGS), ec);
}

OpenedFile open_for_reading_in(const FileHandle& folder, std::string_view name,
                               std::error_code& ec) {
    const std::string text(name);
    return checked(::openat(static_cast<int>(folder.native()), text.c_str(), READING_FLAGS), ec);
}

std::size_t read_at(const FileHandle& file, std::uint64_t offset, void* into, std::size_t n,
                    std::error_code& ec) {
    ec.clear();
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t got = 0;
    // pread may return less than asked: with n = 10, a first result of 6 makes the next call ask
    // for 4 bytes at offset + 6.
    while (got < n) {
        const ssize_t r = ::pread(static_cast<int>(file.native()), bytes + got, n - got,
                                  static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            ec = last_error();
            break;
        }
        // End of file is no error: ec stays clear and the short count tells the caller.
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

std::optional<std::uint64_t> size_now(const FileHandle& file, std::error_code& ec) {
    struct stat st {};
    if (::fstat(static_cast<int>(file.native()), &st) != 0) {
        ec = last_error();
        return std::nullopt;
    }
    ec.clear();
    return static_cast<std::uint64_t>(st.st_size);
}

FileHandle duplicate(const FileHandle& file, std::error_code& ec) {
    // Close-on-exec is set in the same step, so a program started meanwhile by another thread
    // cannot inherit the copy.
    const int copy = ::fcntl(static_cast<int>(file.native()), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        ec = last_error();
        return {};
    }
    ec.clear();
    return FileHandle(copy);
}

}  // namespace tolvane::platform
