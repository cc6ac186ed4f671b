#pragma once

#include "core/failure.h"
#include "core/formats.h"
#include "core/formats/output_file.h"
#include "platform/file_handle.h"

#include <atomic>
#include <string>

namespace tolvane {

// The file an output is written to, opened by the name its placement gives (see place_output), as
// a libvips target of our own on that descriptor. Every write, read and seek of the encoder goes
// through it and keeps the system's reason when it fails, so that a full disk is told as a failed
// write and never taken for the encoder's or the decoder's failure, whatever words libvips adds:
// the target knows, the message only says.
class OutputTarget {
  public:
    // Opens `file`, which exists, emptied; failures name `shown` (the output the user knows).
    OutputTarget(const std::string& file, std::string shown);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // What the encoder writes through.
    const OutputFile& file() const { return file_; }

    // The system's code for the first write, read or seek that failed (platform/error_text.h); 0
    // while none has.
    int failed() const { return failed_; }

    // The failure of the write: "cannot write: {shown}: {the system's reason}".
    FailureError write_failure(int error) const;

    // Writes bytes encoded in memory as the whole file.
    void write_all(const Bytes& bytes);

    // Closes the file, which may report a write's failure late (network file systems); throws
    // write_failure when it does, or when a write failed that the encoder did not report.
    void finish();

    // The target's calls, from whichever of libvips' threads writes, as write(2), read(2) and
    // lseek(2) (`whence` SEEK_SET, SEEK_CUR or SEEK_END) answer, each failure's reason kept.
    gint64 write(const void* data, size_t length);
    gint64 read(void* data, size_t length);
    gint64 seek(gint64 offset, int whence);

  private:
    gint64 record(gint64 result, int error);
    // Orders what follows after every call the target made, which came from libvips' threads
    // through locks of GLib's that the thread checker cannot see.
    void settled() const;
    platform::FileHandle opened(const std::string& file) const;
    vips::VTarget recording_target();

    std::string shown_;
    platform::FileHandle file_handle_;
    std::atomic<int> failed_{0};
    mutable std::atomic<uint64_t> calls_{0};
    OutputFile file_;
};

// For tests: every output's bytes go to `device` instead of its file (such as /dev/full, where
// each write fails as on a full disk), until called again with an empty name.
void _divert_output_writes(const std::string& device);

}  // namespace tolvane
