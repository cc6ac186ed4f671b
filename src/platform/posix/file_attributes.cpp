#include "platform/file_attributes.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace tolvane::platform {
namespace {

std::atomic<SetBitsCall> g_set_bits{nullptr};
std::atomic<SetDatesCall> g_set_dates{nullptr};

int descriptor(FileHandle::Native file) {
    return static_cast<int>(file);
}

}  // namespace

int set_file_dates(FileHandle::Native file, const FileDates& dates) {
    if (const SetDatesCall call = g_set_dates)
        return call(file, dates);
    const timespec times[2] = {{time_t(dates.accessed.seconds), long(dates.accessed.nanoseconds)},
                               {time_t(dates.modified.seconds), long(dates.modified.nanoseconds)}};
    return ::futimens(descriptor(file), times) == 0 ? 0 : errno;
}

unsigned creation_mask() {
    static const unsigned mask = [] {
        const mode_t current = ::umask(022);
        ::umask(current);
        return unsigned(current);
    }();
    return mask;
}

std::optional<unsigned> permission_bits_at(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return unsigned(st.st_mode & 0777);
}

int set_permission_bits(FileHandle::Native file, unsigned bits) {
    if (const SetBitsCall call = g_set_bits)
        return call(file, bits);
    return ::fchmod(descriptor(file), mode_t(bits & 0777)) == 0 ? 0 : errno;
}

// What a file system answers when it holds no such thing at all: FAT through FUSE has no
// permission bits (fchmod: ENOSYS), MTP-like mounts neither bits nor dates (EOPNOTSUPP, EPERM).
// cp writes there all the same, and so do we. (ENOTSUP is EOPNOTSUPP on Linux.)
bool attribute_not_held(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

void _replace_attribute_calls(SetBitsCall set_bits, SetDatesCall set_dates) {
    g_set_bits = set_bits;
    g_set_dates = set_dates;
}

}  // namespace tolvane::platform
