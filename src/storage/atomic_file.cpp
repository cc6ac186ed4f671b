#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <random>
#else
#include <fcntl.h>
#include <unistd.h>

#include <vector>
#endif

namespace tolvane {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path,
                       std::error_code error) {
    // u8string: on Windows string() would go through the ANSI code page and may throw.
    const std::u8string name = path.u8string();
    throw std::runtime_error(what + " " + std::string(name.begin(), name.end()) + ": " +
                             error.message());
}

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

#ifdef _WIN32

// Opens a new file beside `target` under a name no other file has yet.
int open_temp_file(const std::filesystem::path& target, std::filesystem::path& temp) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target;
        temp += L"." + std::to_wstring(random()) + L".tmp";
        const int fd =
            _wopen(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int write_some(int fd, const char* data, size_t size) {
    const unsigned chunk = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}

int flush_to_disk(int fd) {
    return _commit(fd);
}
int close_file(int fd) {
    return _close(fd);
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return {static_cast<int>(GetLastError()), std::system_category()};
}

#else

int open_temp_file(const std::filesystem::path& target, std::filesystem::path& temp) {
    std::string pattern = target.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The file keeps mkstemp's owner-only permissions: it holds one user's own settings.
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        temp = name.data();
    return fd;
}

ssize_t write_some(int fd, const char* data, size_t size) {
    ssize_t written;
    do {
        written = write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

int flush_to_disk(int fd) {
    return fsync(fd);
}
int close_file(int fd) {
    return close(fd);
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return last_errno();
}

#endif

// Removes the temporary file unless the rename has taken it over.
class TempFile {
  public:
    TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0)
            close_file(fd_);
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    int close() {
        const int result = close_file(fd_);
        fd_ = -1;
        return result;
    }
    void release() { path_.clear(); }

  private:
    int fd_;
    std::filesystem::path path_;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            fail("cannot create the folder", folder, ec);
    }

    std::filesystem::path temp_path;
    const int fd = open_temp_file(target, temp_path);
    if (fd < 0)
        fail("cannot create a temporary file beside", target, last_errno());
    TempFile temp(fd, temp_path);

    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const auto written = write_some(temp.fd(), data, left);
        if (written <= 0) {
            fail("cannot write", temp.path(),
                 written < 0 ? last_errno() : std::make_error_code(std::errc::io_error));
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (flush_to_disk(temp.fd()) != 0)
        fail("cannot write", temp.path(), last_errno());
    if (temp.close() != 0)
        fail("cannot write", temp.path(), last_errno());
    if (const std::error_code error = replace_file(temp.path(), target)) {
        fail("cannot replace", target, error);
    }
    temp.release();
}

}  // namespace tolvane
