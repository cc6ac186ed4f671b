#pragma once

#include "core/failure.h"
#include "platform/file_handle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// Writes `size` bytes as the whole content of the file at `path`, created when missing and
// emptied when present. Every write and the close are checked, and a write that takes nothing
// counts as a failure rather than being tried again forever: a cut file never passes for a whole
// one. Fails with the failure `kind`, whose values are the system's reason ("e") and the file
// ("path"), named as `shown_as` when given (the name the user knows, not a temporary file's).
void write_whole_file(const std::string& path, const void* data, std::size_t size,
                      FailureKind kind = FailureKind::cannot_write_file,
                      const std::string& shown_as = {});

// Up to n bytes of the open file from `offset`, fewer only at its end; a read the system refuses
// throws cannot_read with its reason.
std::vector<unsigned char> read_at(const platform::FileHandle& file, std::uint64_t offset,
                                   std::size_t n);

}  // namespace tolvane
