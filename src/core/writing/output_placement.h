#pragma once

#include "core/formats/opened_source.h"
#include "platform/file_attributes.h"
#include "platform/new_file.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tolvane {

enum class Placement {
    placed,
    name_taken,  // without replacing, the name was found taken once the file was complete
};

// The process's file creation mask, read once (the libvips runtime reads it at start-up, before
// any lane writes), for giving finished outputs the permissions a plainly created file would have.
unsigned process_umask();

// Writes a new file through `write`, which gets a name to write it by (a name of the open file
// under /proc, or a hidden name beside the output), and gives it the name `path` only once
// complete: a reader never sees half a file, a failed or killed write
// leaves nothing behind, and a file replaced stays whole until then.
//
// The file is written unnamed where the file system allows (a killed process leaves nothing);
// elsewhere as a hidden file beside the output, removed when the write fails, and the next time
// a file is placed in that folder when the process was killed. Where the file system can neither
// link nor rename without replacing (FAT, exFAT), the final name is reserved by an exclusive
// create and the file renamed over it: a kill can leave that empty file behind.
// Without `replace`, an existing name is never replaced, even one that appeared during the write. A
// replaced file's permission bits carry over to its replacement; a new file, or one replacing a
// link, gets those of the process's mask (on systems with permission bits). Failures throw
// std::runtime_error naming the output, never the temporary file. With `times`, the file carries
// them from the moment it gets its name. Bits and dates are given where the file system holds
// them; where it holds none, the file is placed without them. For tests: every placement
// meets what a file system without hard links, unnamed files or the no-replace rename answers (FAT,
// exFAT through FUSE), until called again with false.
using platform::_simulate_file_system_without_links;

// For tests: the calls that set the new file's permission bits and dates (fchmod and futimens on
// POSIX systems), replaced until called again with nulls; each answers 0 or the system's code.
// Where either answers that the file system holds no such attribute (ENOSYS, EOPNOTSUPP, EPERM),
// the file is placed without it.
using SetModeCall = platform::SetBitsCall;
using SetTimesCall = platform::SetDatesCall;
using platform::_replace_attribute_calls;

Placement place_output(const std::filesystem::path& path, bool replace,
                       const std::function<void(const std::string& file)>& write,
                       const FileTimes* times = nullptr);

}  // namespace tolvane
