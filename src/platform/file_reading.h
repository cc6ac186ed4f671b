#pragma once

#include "platform/file_handle.h"
#include "platform/file_times.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tolvane::platform {

// A regular file open for reading, with its size and times as it was opened, before anything read
// it. Other programs may go on reading, writing, renaming and removing it meanwhile (on Windows
// too, so that an output may replace its own source while the source is open).
struct OpenedFile {
    FileHandle handle;
    std::uint64_t size = 0;
    FileTimes times;
};

// Opens the file at `path`, or the file `name` (one name, no separator) of an open folder, for
// reading. A link to a file is followed. The open never blocks and never acts on what it opens: a
// FIFO or a device put in place of a file opens at once and is refused, with
// FileErrc::not_a_regular_file, as is a folder. On failure the handle is not open and `ec` says
// why.
OpenedFile open_for_reading(const std::filesystem::path& path, std::error_code& ec);
OpenedFile open_for_reading_in(const FileHandle& folder, std::string_view name,
                               std::error_code& ec);

// Up to n bytes of the open file from `offset` into `into`: fewer only at the end of the file (or
// when a read fails, with `ec` set). Reads at an offset leave the file's position alone, so that
// threads may read one file at once.
std::size_t read_at(const FileHandle& file, std::uint64_t offset, void* into, std::size_t n,
                    std::error_code& ec);

// The size of the open file now.
std::optional<std::uint64_t> size_now(const FileHandle& file, std::error_code& ec);

// Another handle on the same open file, owned separately: it reads the same content whatever
// happens to the file's name, for as long as it stays open.
FileHandle duplicate(const FileHandle& file, std::error_code& ec);

}  // namespace tolvane::platform
