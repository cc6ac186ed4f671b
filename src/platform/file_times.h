#pragma once

#include <cstdint>

namespace tolvane::platform {

// A moment as file systems keep it: seconds since 1970-01-01 UTC (negative before) and the
// nanoseconds after them, 0 to 999,999,999. Windows keeps tenths of microseconds, so its times
// come back as multiples of 100 ns.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// A file's access and modification times.
struct FileTimes {
    FileTime accessed;
    FileTime modified;

    friend bool operator==(const FileTimes&, const FileTimes&) = default;
};

}  // namespace tolvane::platform
