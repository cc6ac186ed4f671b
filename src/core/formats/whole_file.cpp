#include "whole_file.h"

#include "platform/file_reading.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvane {

void write_whole_file(const std::string& path, const void* data, std::size_t size, FailureKind kind,
                      const std::string& shown_as) {
    const auto failure = [&](int error) {
        return FailureError(
            kind, {{"path", shown_as.empty() ? path : shown_as}, {"e", std::strerror(error)}});
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw failure(errno);
    const char* at = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw failure(error);
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    // The close of a written file can report the write's failure (on network file systems).
    if (::close(fd) != 0)
        throw failure(errno);
}

std::vector<unsigned char> read_at(const platform::FileHandle& file, std::uint64_t offset,
                                   std::size_t n) {
    std::vector<unsigned char> bytes(n);
    std::error_code ec;
    bytes.resize(platform::read_at(file, offset, bytes.data(), n, ec));
    if (ec)
        throw library_failure(FailureKind::cannot_read, ec.message());
    return bytes;
}

}  // namespace tolvane
