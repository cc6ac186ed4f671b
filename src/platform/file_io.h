#pragma once

#include "platform/file_handle.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tolvane::platform {

// Files opened by name to be written or read whole, and the writes, reads and seeks made on
// them. Each failure is the system's code (platform/error_text.h), 0 when there is none.

struct OpenedByName {
    FileHandle file;
    int error = 0;
};

// Created when missing, emptied when present, to be written; a new file gets the permission bits
// a plainly created file has.
OpenedByName open_to_write(const std::filesystem::path& path);
// A file that exists, emptied, to be written and read back (an encoder reads what it wrote).
OpenedByName open_to_rewrite(const std::filesystem::path& path);
OpenedByName open_to_read(const std::filesystem::path& path);

// What one write, read, seek or size asked of the system gave: the bytes (for a seek the new
// position, for a size the file's size), or -1 and the system's code.
struct Moved {
    std::int64_t bytes = 0;
    int error = 0;
};

// Some of `size` bytes at the file's position. A write that takes nothing of a non-empty buffer
// answers the failure of a full disk, so that no caller tries again forever.
Moved write_some(FileHandle::Native file, const void* data, std::size_t size);
// Up to `size` bytes from the file's position; 0 at its end.
Moved read_some(FileHandle::Native file, void* data, std::size_t size);
// All `size` bytes from the file's position: 0, or the system's code. A file that ends first
// answers an input/output error on POSIX systems, Windows' "end of the file" there.
int read_exactly(FileHandle::Native file, void* data, std::size_t size);

enum class SeekFrom { start, position, end };
Moved seek(FileHandle::Native file, std::int64_t offset, SeekFrom from);
Moved size_of(FileHandle::Native file);

// The file's content on the disk itself, not only in the system's cache: 0 or the system's code.
int flush_to_disk(FileHandle::Native file);

// Closes `file` now: 0 or the system's code, as a network file system may report a write's
// failure only there. The file is closed either way.
int close_file(FileHandle& file);

}  // namespace tolvane::platform
