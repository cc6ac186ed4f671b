#pragma once

#include "platform/file_handle.h"
#include "platform/file_times.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tolvane::platform {

// The dates given to a file are the times read from one (platform/file_times.h).
using FileDate = FileTime;
using FileDates = FileTimes;

// Gives the open file these dates, to the precision its file system holds (the nanosecond on
// most POSIX file systems, 100 nanoseconds on NTFS): 0 or the system's code.
int set_file_dates(FileHandle::Native file, const FileDates& dates);

// Windows counts a file's dates in 100-nanosecond steps since 1601-01-01 00:00 UTC. A date before
// 1601 becomes the first step after it (0 would mean "leave the date as it is"); nanoseconds are
// cut to the step below.
std::uint64_t windows_file_time(const FileDate& date);
FileDate date_of_windows_file_time(std::uint64_t file_time);

// Permission bits are a POSIX system's: on Windows a file's access is what its folder's access
// list passes on to it, so there a file has no bits to read and setting them answers that the
// file system holds none (attribute_not_held).

// The process's file creation mask, read once (reading it means setting it for an instant, so it
// is first read before any other thread creates files); 0 on Windows.
unsigned creation_mask();

// The permission bits of the regular file under the name `path` itself, never of what a link
// there points to; none for a link, a folder, a missing name, and on Windows.
std::optional<unsigned> permission_bits_at(const std::filesystem::path& path);

// Gives the open file these permission bits (0777 at most): 0 or the system's code.
int set_permission_bits(FileHandle::Native file, unsigned bits);

// Whether a code from set_file_dates or set_permission_bits says that the file system holds no
// such attribute at all (FAT through FUSE has no permission bits, MTP-like mounts neither bits
// nor dates), rather than that setting it failed.
bool attribute_not_held(int error);

// For tests: the calls behind set_permission_bits and set_file_dates, replaced until called again
// with nulls. Each answers 0 or the system's code, as the call it replaces.
using SetBitsCall = int (*)(FileHandle::Native file, unsigned bits);
using SetDatesCall = int (*)(FileHandle::Native file, const FileDates& dates);
void _replace_attribute_calls(SetBitsCall set_bits, SetDatesCall set_dates);

}  // namespace tolvane::platform
