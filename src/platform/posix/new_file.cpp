#include "platform/new_file.h"

#include "platform/leftover_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_no_links{false};
std::atomic<bool> g_no_unnamed{false};

// The calls a file system without hard links or the no-replace rename refuses, refused the same
// way when a test asks for it.
int open_unnamed(const char* folder) {
    if (g_no_links || g_no_unnamed) {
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

// What open answers for O_TMPFILE where the file system (or the kernel) has no unnamed files.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

PlaceOutcome placed() {
    return {Placed::placed, 0};
}

PlaceOutcome taken() {
    return {Placed::name_taken, 0};
}

PlaceOutcome failed(int error) {
    return {Placed::failed, error};
}

// A hidden file is locked while it is written, which tells remove_leftovers it is not one. The
// lock comes an instant after the file: a remover that came in between has taken the name away,
// and the file is made again under another.
bool held_under(int fd, const std::string& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    // Any other refusal means this file system keeps no locks: no remover can lock it either.
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

NewFile::NewFile(const fs::path& folder) : folder_(folder) {
    const int unnamed = open_unnamed(folder.c_str());
    if (unnamed >= 0) {
        file_ = FileHandle(unnamed);
        name_ = "/proc/self/fd/" + std::to_string(unnamed);
        // Encoders write by name: the open file has one under /proc, where that is mounted.
        if (::access(name_.c_str(), W_OK) == 0) {
            // Locked for the instant it may have a hidden name while replacing (see place).
            ::flock(unnamed, LOCK_EX | LOCK_NB);
            return;
        }
        file_.close();
    } else if (!no_unnamed_files(errno)) {
        error_ = errno;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = (folder / ".tolvane-XXXXXX").string();
        const int hidden = ::mkstemp(temp.data());
        if (hidden < 0) {
            error_ = errno;
            return;
        }
        if (held_under(hidden, temp)) {
            file_ = FileHandle(hidden);
            name_ = temp;
            hidden_path_ = temp;
            return;
        }
        ::close(hidden);
    }
    error_ = EEXIST;
}

NewFile::~NewFile() {
    // Removed while still locked, so that no remover meets it unlocked.
    if (!hidden_path_.empty())
        ::unlink(hidden_path_.c_str());
    file_.close();
}

namespace {

PlaceOutcome link_unnamed(const std::string& name, const fs::path& to) {
    if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return placed();
    return errno == EEXIST ? taken() : failed(errno);
}

// Neither a link nor the no-replace rename (FAT, exFAT through FUSE): the name is taken first by an
// empty file, created only if nothing has it, and the complete file is renamed over that
// reservation. A kill in between leaves an empty file under the name, never part of an image;
// nobody else's file is replaced.
PlaceOutcome reserve_and_rename(const fs::path& from, const fs::path& to) {
    const int reserved =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reserved < 0)
        return errno == EEXIST ? taken() : failed(errno);
    ::close(reserved);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return failed(error);
    }
    return placed();
}

}  // namespace

PlaceOutcome NewFile::place(const fs::path& to, bool replace) {
    if (!file_.is_open())
        return failed(error_ != 0 ? error_ : EBADF);
    PlaceOutcome outcome;
    if (hidden_path_.empty()) {
        if (!replace) {
            outcome = link_unnamed(name_, to);
        } else {
            // An unnamed file cannot be linked over an existing name: it gets a hidden name of its
            // own for the instant of the rename.
            outcome = failed(EEXIST);
            for (int attempt = 0; attempt < 100; ++attempt) {
                const fs::path hidden = folder_ / random_leftover_name();
                const PlaceOutcome linked = link_unnamed(name_, hidden);
                if (linked.placed == Placed::name_taken)
                    continue;
                if (linked.placed == Placed::failed) {
                    outcome = linked;
                    break;
                }
                outcome = ::rename(hidden.c_str(), to.c_str()) == 0 ? placed() : failed(errno);
                if (outcome.placed == Placed::failed)
                    ::unlink(hidden.c_str());
                break;
            }
        }
    } else if (replace) {
        outcome = ::rename(hidden_path_.c_str(), to.c_str()) == 0 ? placed() : failed(errno);
        if (outcome.placed == Placed::placed)
            hidden_path_.clear();
    } else if (rename_noreplace(hidden_path_.c_str(), to.c_str()) == 0) {
        outcome = placed();
        hidden_path_.clear();
    } else if (errno == EEXIST) {
        outcome = taken();
    } else if (errno != EINVAL && errno != ENOSYS) {
        outcome = failed(errno);
    } else if (hard_link(hidden_path_.c_str(), to.c_str()) == 0) {
        // File systems without that rename: a link fails on a taken name just the same. The
        // hidden name goes with this object.
        outcome = placed();
    } else if (errno == EEXIST) {
        outcome = taken();
    } else if (!no_hard_links(errno)) {
        outcome = failed(errno);
    } else {
        outcome = reserve_and_rename(hidden_path_, to);
        if (outcome.placed == Placed::placed)
            hidden_path_.clear();
    }
    placed_ = outcome.placed == Placed::placed;
    return outcome;
}

bool name_taken(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void _simulate_file_system_without_links(bool on) {
    g_no_links = on;
}

void _simulate_file_system_without_unnamed_files(bool on) {
    g_no_unnamed = on;
}

}  // namespace tolvane::platform
