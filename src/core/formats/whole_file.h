#pragma once

#include "core/failure.h"

#include <cstddef>
#include <string>

namespace tolvane {

// Writes `size` bytes as the whole content of the file at `path`, created when missing and
// emptied when present. Every write and the close are checked, and a write that takes nothing
// counts as a failure rather than being tried again forever: a cut file never passes for a whole
// one. Fails with the failure `kind`, whose values are the system's reason ("e") and the file
// ("path"), named as `shown_as` when given (the name the user knows, not a temporary file's).
void write_whole_file(const std::string& path, const void* data, std::size_t size,
                      FailureKind kind = FailureKind::cannot_write_file,
                      const std::string& shown_as = {});

}  // namespace tolvane
