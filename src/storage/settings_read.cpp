#include "settings_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include <glib.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tolvane {
namespace {

#ifdef _WIN32

using FileStatus = struct _stat64;

int status_of(const std::filesystem::path& path, FileStatus& status) {
    return _wstat64(path.c_str(), &status);
}
int open_status(int fd, FileStatus& status) {
    return _fstat64(fd, &status);
}
bool is_regular(const FileStatus& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
int open_for_reading(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
long long read_some(int fd, char* data, unsigned size) {
    return _read(fd, data, size);
}
void close_file(int fd) {
    _close(fd);
}

#else

using FileStatus = struct stat;

int status_of(const std::filesystem::path& path, FileStatus& status) {
    return ::stat(path.c_str(), &status);
}
int open_status(int fd, FileStatus& status) {
    return ::fstat(fd, &status);
}
bool is_regular(const FileStatus& status) {
    return S_ISREG(status.st_mode);
}
int open_for_reading(const std::filesystem::path& path) {
    // Without blocking: a pipe put in the file's place after the check opens at once instead of
    // waiting for a writer, and reading it then ends at once too.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
long long read_some(int fd, char* data, unsigned size) {
    ssize_t got;
    do {
        got = ::read(fd, data, size);
    } while (got < 0 && errno == EINTR);
    return got;
}
void close_file(int fd) {
    ::close(fd);
}

#endif

bool is_small_regular_file(const FileStatus& status, std::size_t limit) {
    return is_regular(status) && static_cast<std::uint64_t>(status.st_size) <= limit;
}

class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0)
            close_file(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit) {
    FileStatus status{};
    // By its name first (through a link), so that a pipe or a device is never opened.
    if (status_of(path, status) != 0 || !is_small_regular_file(status, limit))
        return std::nullopt;
    const OpenFile file(open_for_reading(path));
    // Again once open: the name may have been given to something else in between.
    if (file.fd() < 0 || open_status(file.fd(), status) != 0 ||
        !is_small_regular_file(status, limit)) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[16384];
    for (;;) {
        const long long got = read_some(file.fd(), chunk, sizeof chunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // The size told is not trusted: a file may grow while it is read, and some system files
        // tell a size of 0 whatever they hold.
        if (static_cast<std::size_t>(got) > limit - text.size())
            return std::nullopt;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> read_settings_file(const std::filesystem::path& path,
                                              std::size_t limit) {
    auto text = read_small_file(path, limit);
    if (text && !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
        return std::nullopt;
    return text;
}

}  // namespace tolvane
