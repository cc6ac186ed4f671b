/*
 * Reads, writes, seeks, sizes, flushes and closes files through POSIX calls, handing failures back
 * as errno values in the results. Opens share one helper that wraps the descriptor, and byte
 * counts share another that pairs a result with its error. Reads and writes advance the
 * descriptor's own offset, so the order of calls decides which bytes they touch.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane::platform {
namespace {

OpenedByName opened(int fd) {
    return fd >= 0 ? OpenedByName{FileHandle(fd), 0} : OpenedByName{FileHandle(), errno};
}

Moved moved(std::int64_t result) {
    return result >= 0 ? Moved{result, 0} : Moved{-1, errno};
}

int descriptor(FileHandle::Native file) {
    return static_cast<int>(file);
}

}  // namespace

OpenedByName open_to_write(const std::filesystem::path& path) {
    return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

// There is no O_CREAT: a missing file is an error, while an existing one loses its contents as it
// opens.
OpenedByName open_to_rewrite(const std::filesystem::path& path) {
    return opened(::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC));
}

OpenedByName open_to_read(const std::filesystem::path& path) {
    return opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

Moved write_some(FileHandle::Native file, const void* data, std::size_t size) {
    ssize_t written;
    do {
        written = ::write(descriptor(file), data, size);
    } while (written < 0 && errno == EINTR);
    // A zero result sets no errno, so it gets a code of its own; a caller looping until everything
    // is written would otherwise make no progress.
    if (written == 0 && size > 0)
        return {-1, ENOSPC};
    return moved(written);
}

Moved read_some(FileHandle::Native file, void* data, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(descriptor(file), data, size);
    } while (got < 0 && errno == EINTR);
    return moved(got);
}

int read_exactly(FileHandle::Native file, void* data, std::size_t size) {
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
        const Moved got = read_some(file, at, size);
        if (got.error != 0)
            return got.error;
        // The file ended too early: asking for 10 bytes where 6 remain reads 6, then 0, and gives
        // EIO.
        if (got.bytes == 0)
            return EIO;
        at += got.bytes;
        size -= std::size_t(got.bytes);
    }
    return 0;
}

Moved seek(FileHandle::Native file, std::int64_t offset, SeekFrom from) {
    const int whence = from == SeekFrom::start ? SEEK_SET
                       : from == SeekFrom::end ? SEEK_END
                                               : SEEK_CUR;
    return moved(::lseek(descriptor(file), off_t(offset), whence));
}

Moved size_of(FileHandle::Native file) {
    struct stat st {};
    if (::fstat(descriptor(file), &st) != 0)
        return {-1, errno};
    return {std::int64_t(st.st_size), 0};
}

int flush_to_disk(FileHandle::Native file) {
    return ::fsync(descriptor(file)) == 0 ? 0 : errno;
}

int close_file(FileHandle& file) {
    if (!file.is_open())
        return 0;
    // Linux frees the descriptor even when close reports an error: never retried.
    return ::close(descriptor(file.release())) == 0 ? 0 : errno;
}

}  // namespace tolvane::platform
