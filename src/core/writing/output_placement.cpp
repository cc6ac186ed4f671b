#include "output_placement.h"

#include "core/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// What was being done to which file, then the system's own reason.
FailureError system_error(FailureKind kind, const char* place, const fs::path& path, int error) {
    return FailureError(kind, {{place, path.string()}, {"e", std::strerror(error)}});
}

FailureError write_error(const fs::path& path, int error) {
    return system_error(FailureKind::cannot_write_file, "path", path, error);
}

std::atomic<bool> g_no_links{false};

// The calls that give the new file its permission bits and its dates; a test puts others in
// their place to meet what a file system without them answers.
std::atomic<SetModeCall> g_set_mode{nullptr};
std::atomic<SetTimesCall> g_set_times{nullptr};

int set_mode(int fd, mode_t mode) {
    const SetModeCall call = g_set_mode;
    return call ? call(fd, mode) : ::fchmod(fd, mode);
}

int set_times(int fd, const timespec times[2]) {
    const SetTimesCall call = g_set_times;
    return call ? call(fd, times) : ::futimens(fd, times);
}

// What a file system answers when it holds no such thing at all: FAT through FUSE has no
// permission bits (fchmod: ENOSYS), MTP-like mounts neither bits nor dates (EOPNOTSUPP, EPERM).
// cp writes there; so do we, and the file simply has the bits and dates the file system gives
// it. (ENOTSUP is EOPNOTSUPP on Linux.)
bool not_held_here(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// The calls a file system without hard links or the no-replace rename refuses, refused the same
// way when a test asks for it.
int open_unnamed(const char* folder) {
    if (g_no_links) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int rename_noreplace(const char* from, const char* to) {
    if (g_no_links) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int hard_link(const char* from, const char* to) {
    if (g_no_links) {
        errno = EPERM;
        return -1;
    }
    return ::link(from, to);
}

// What link(2) answers where the file system has no hard links at all (FAT, exFAT, many FUSE).
bool no_hard_links(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

std::string random_hidden_name() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".tolvane-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// The new file while it is written: unnamed where the file system can do that, else hidden.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& folder) : folder_(folder) {
        fd_ = open_unnamed(folder.c_str());
        if (fd_ >= 0) {
            // Encoders write by name: the open file has one under /proc, where that is mounted.
            if (::access(name().c_str(), W_OK) == 0)
                return;
            ::close(fd_);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            throw system_error(FailureKind::cannot_create_file, "folder", folder, errno);
        }
        std::string temp = (folder / ".tolvane-XXXXXX").string();
        fd_ = ::mkstemp(temp.data());
        if (fd_ < 0)
            throw system_error(FailureKind::cannot_create_file, "folder", folder, errno);
        named_ = temp;
    }
    ~TemporaryFile() {
        ::close(fd_);
        if (!named_.empty())
            ::unlink(named_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return fd_; }
    std::string name() const {
        return named_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : named_;
    }

    // Gives the complete file the name `to`; false when `to` exists and !replace.
    bool link_as(const fs::path& to, bool replace) {
        if (!named_.empty())
            return rename_named(to, replace);
        if (!replace)
            return link_unnamed(to);
        // An unnamed file cannot be linked over an existing name: it gets a hidden name of its
        // own for the instant of the rename.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path hidden = folder_ / random_hidden_name();
            if (!link_unnamed(hidden))
                continue;
            if (::rename(hidden.c_str(), to.c_str()) != 0) {
                const int error = errno;
                ::unlink(hidden.c_str());
                throw write_error(to, error);
            }
            return true;
        }
        throw write_error(to, EEXIST);
    }

  private:
    bool link_unnamed(const fs::path& to) {
        if (::linkat(AT_FDCWD, name().c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        throw write_error(to, errno);
    }

    bool rename_named(const fs::path& to, bool replace) {
        if (replace) {
            if (::rename(named_.c_str(), to.c_str()) != 0)
                throw write_error(to, errno);
            named_.clear();
            return true;
        }
        if (rename_noreplace(named_.c_str(), to.c_str()) == 0) {
            named_.clear();
            return true;
        }
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            throw write_error(to, errno);
        // File systems without that rename: a link fails on a taken name just the same.
        if (hard_link(named_.c_str(), to.c_str()) == 0)
            return true;  // the hidden name goes with this object
        if (errno == EEXIST)
            return false;
        if (!no_hard_links(errno))
            throw write_error(to, errno);
        return reserve_and_rename(to);
    }

    // Neither (FAT, exFAT through FUSE): the name is taken first by an empty file, created only if
    // nothing has it, and the complete file is renamed over that reservation. A kill in between
    // leaves an empty file under the name, never part of an image; nobody else's file is replaced.
    bool reserve_and_rename(const fs::path& to) {
        const int reserved =
            ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (reserved < 0 && errno == EEXIST)
            return false;
        if (reserved < 0)
            throw write_error(to, errno);
        ::close(reserved);
        if (::rename(named_.c_str(), to.c_str()) != 0) {
            const int error = errno;
            ::unlink(to.c_str());
            throw write_error(to, error);
        }
        named_.clear();
        return true;
    }

    fs::path folder_;
    int fd_ = -1;
    std::string named_;  // empty while unnamed, and once renamed
};

}  // namespace

void _simulate_file_system_without_links(bool on) {
    g_no_links = on;
}

void _replace_attribute_calls(SetModeCall set_mode_call, SetTimesCall set_times_call) {
    g_set_mode = set_mode_call;
    g_set_times = set_times_call;
}

unsigned process_umask() {
    static const unsigned mask = [] {
        const mode_t current = ::umask(022);
        ::umask(current);
        return unsigned(current);
    }();
    return mask;
}

Placement place_output(const fs::path& path, bool replace,
                       const std::function<void(const std::string& file)>& write,
                       const FileTimes* times) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    TemporaryFile temp(folder);
    write(temp.name());

    // The name itself, never what a link there points to: the link is what gets replaced, and a
    // link's target lends the new file nothing.
    struct stat existing {};
    const bool replacing = ::lstat(path.c_str(), &existing) == 0;
    if (replacing && !replace)
        return Placement::name_taken;
    const mode_t mode =
        replacing && S_ISREG(existing.st_mode) ? existing.st_mode & 0777 : 0666 & ~process_umask();
    // Permission bits and kept dates are the file's attributes, not its content: where the file
    // system cannot hold them, the output is written without them rather than not at all.
    if (set_mode(temp.descriptor(), mode) != 0 && !not_held_here(errno))
        throw write_error(path, errno);
    const auto at = [](const platform::FileTime& t) {
        return timespec{static_cast<time_t>(t.seconds), static_cast<long>(t.nanoseconds)};
    };
    const timespec dates[2] = {times ? at(times->accessed) : timespec{},
                               times ? at(times->modified) : timespec{}};
    if (times && set_times(temp.descriptor(), dates) != 0 && !not_held_here(errno))
        throw system_error(FailureKind::cannot_set_dates, "path", path, errno);
    // Replacing a file: the new content must be on disk before the old one goes.
    if (replacing && ::fsync(temp.descriptor()) != 0)
        throw write_error(path, errno);
    return temp.link_as(path, replace) ? Placement::placed : Placement::name_taken;
}

}  // namespace tolvane
