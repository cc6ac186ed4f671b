#include "source_file.h"

#include "core/failure.h"
#include "core/formats/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tolvane {

namespace {

constexpr int FILE_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The folder `relative` leads to from `folder`, entered one folder at a time from the open parent,
// never through a link: no path length limit applies, and a folder swapped for a link after the
// listing leads nowhere.
int open_folder_within(const std::string& folder, const std::filesystem::path& relative) {
    int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        throw library_failure(FailureKind::cannot_open, std::strerror(errno));
    for (const auto& part : relative) {
        const int next = ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(dir);
        if (next < 0 && (error == ELOOP || error == ENOTDIR))
            throw FailureError(FailureKind::way_became_link);
        if (next < 0)
            throw library_failure(FailureKind::cannot_open, std::strerror(error));
        dir = next;
    }
    return dir;
}

int open_within(const std::string& folder, const std::string& name) {
    const std::filesystem::path path(name);
    const int dir = open_folder_within(folder, path.parent_path());
    // The file itself may be a link to a file, as the listing allows.
    const int fd = ::openat(dir, path.filename().c_str(), FILE_FLAGS);
    const int error = errno;
    ::close(dir);
    errno = error;
    return fd;
}

}  // namespace

SourceFile::SourceFile(const std::string& path) : fd_(::open(path.c_str(), FILE_FLAGS)) {
    init();
}

SourceFile::SourceFile(const std::string& folder, const std::string& name)
    : fd_(open_within(folder, name)) {
    init();
}

void SourceFile::init() {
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
    return read_at(fd_, offset, static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
}

}  // namespace tolvane
