#pragma once

#include "core/formats.h"
#include "platform/file_handle.h"
#include "platform/file_times.h"

#include <cstddef>
#include <cstdint>

namespace tolvane {

// A file's access and modification times, to the nanosecond.
using FileTimes = platform::FileTimes;

// A source file as the formats see it once it is open: its size, bounded reads of its bytes, and
// the open file a decoder reads its pixels from. Opening it is the reading stage's business.
class OpenedSource {
  public:
    virtual ~OpenedSource() = default;
    // Not open for a source that is no file of the system (one held in memory).
    virtual const platform::FileHandle& handle() const = 0;
    virtual uint64_t size() const = 0;
    // Up to n bytes from offset; fewer at the end of the file.
    virtual Bytes read(uint64_t offset, size_t n) const = 0;

    ReadAt reader() const {
        return [this](uint64_t offset, size_t n) { return read(offset, n); };
    }
};

}  // namespace tolvane
