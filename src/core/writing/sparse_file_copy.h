#pragma once

#include "core/formats/opened_source.h"
#include "core/writing/metadata_copy.h"
#include "platform/sparse_memory.h"

#include <cstdint>
#include <vector>

namespace tolvane {

// Some blocks of a file, each copied to its own offset in a private memory area of the file's
// size. The rest reads as zeros and takes no memory, so a reader that wants the whole file at
// hand (as the metadata library does for a TIFF) gets it without the file being mapped: a file
// cut short meanwhile reads short instead of faulting the process.
class SparseFileCopy {
  public:
    // Throws std::runtime_error when the area cannot be reserved. The stretches `cleared` read as
    // zeros, whatever the blocks hold there.
    SparseFileCopy(const OpenedSource& file, const std::vector<FileBlock>& blocks,
                   const std::vector<FileBlock>& cleared = {});

    const uint8_t* data() const { return memory_.data(); }
    uint64_t size() const { return memory_.size(); }

  private:
    platform::SparseMemory memory_;
};

}  // namespace tolvane
