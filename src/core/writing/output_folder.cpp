#include "output_folder.h"

#include "core/failure.h"
#include "core/text_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FailureError cannot_make(const fs::path& relative, const std::string& why) {
    return FailureError(FailureKind::cannot_create_folder,
                        {{"folder", relative.generic_string()}, {"e", why}});
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& destination, const fs::path& relative)
    : real_(relative.empty() ? destination : destination / relative) {
    // The destination itself may be reached through a link: the user named it.
    fd_ = ::open(destination.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        throw cannot_make(relative, std::strerror(errno));
    for (const auto& part : relative) {
        if (::mkdirat(fd_, part.c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(fd_);
            throw cannot_make(relative, std::strerror(error));
        }
        const int next = ::openat(fd_, part.c_str(), FOLDER_FLAGS);
        const int error = errno;
        ::close(fd_);
        fd_ = next;
        if (next < 0 && (error == ELOOP || error == ENOTDIR))
            throw FailureError(FailureKind::output_folder_link,
                               {{"folder", relative.generic_string()}});
        if (next < 0)
            throw cannot_make(relative, std::strerror(error));
    }
    const fs::path by_descriptor = "/proc/self/fd/" + std::to_string(fd_);
    struct stat st {};
    path_ = ::stat(by_descriptor.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? by_descriptor : real_;
}

OutputFolder::~OutputFolder() {
    ::close(fd_);
}

std::string OutputFolder::naming_folder(std::string message) const {
    return with_name_replaced(std::move(message), path_.string(), real_.string());
}

}  // namespace tolvane
