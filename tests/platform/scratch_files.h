#pragma once

// Fixtures of the platform tests, made with the standard library alone so that the calls under test
// check themselves against another way of doing the same.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/utf8_paths.h"

namespace tolvane::testing {

namespace fs = std::filesystem;

// UTF-8 text as a path, as the program makes them.
inline fs::path utf8(std::string_view text) {
    return platform::path_from_utf8(text);
}

// The path the fixtures' own calls take: on Windows the standard library needs the \\?\ prefix for
// a path longer than 260 characters, which the calls under test must do without.
inline fs::path for_fixture(const fs::path& path) {
    if constexpr (fs::path::preferred_separator == '\\') {
        fs::path prefixed(u8"\\\\?\\");
        prefixed += fs::absolute(path).lexically_normal().make_preferred();
        return prefixed;
    }
    return path;
}

inline void write_bytes(const fs::path& path, std::string_view bytes, bool append = false) {
    std::ofstream out(for_fixture(path),
                      append ? std::ios::binary | std::ios::app : std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write the fixture " + platform::utf8_of(path));
}

// Bytes that differ at every offset, so that a read from the wrong place shows.
inline std::string numbered_bytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A whole second since 1970, as the standard library sets a file's modification time.
inline void set_modified(const fs::path& path, std::int64_t seconds) {
    const auto at = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    fs::last_write_time(for_fixture(path),
                        std::chrono::file_clock::from_sys(
                            std::chrono::time_point_cast<fs::file_time_type::duration>(at)));
}

}  // namespace tolvane::testing
