#include "source_file.h"

#include "core/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvane {

SourceFile::SourceFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0)
        throw library_failure(FailureKind::cannot_open, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        throw library_failure(FailureKind::cannot_open, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw FailureError(FailureKind::not_a_regular_file);
    }
    size_ = static_cast<uint64_t>(st.st_size);
    times_ = {st.st_atim, st.st_mtim};
}

SourceFile::~SourceFile() {
    ::close(fd_);
}

Bytes SourceFile::read(uint64_t offset, size_t n) const {
    if (offset >= size_)
        return {};
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    std::vector<unsigned char> bytes(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r =
            ::pread(fd_, bytes.data() + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw library_failure(FailureKind::cannot_read, std::strerror(errno));
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace tolvane
