#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// A file's access and modification times, to the nanosecond.
struct FileTimes {
    timespec accessed{};
    timespec modified{};
};

// A source image opened once for reading; its header, its identity and its pixels all come from
// this one descriptor, so a file swapped after the listing cannot be read half from each. The open
// never blocks: a FIFO or a device put in place of an image would otherwise hold the run forever.
class SourceFile {
  public:
    // Throws std::runtime_error when the file cannot be opened or is not a regular file.
    explicit SourceFile(const std::string& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    int descriptor() const { return fd_; }
    uint64_t size() const { return size_; }
    // As they were when the file was opened, before anything read it.
    const FileTimes& times() const { return times_; }

    // Up to n bytes from offset; fewer at the end of the file.
    std::vector<unsigned char> read(uint64_t offset, size_t n) const;

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
    FileTimes times_;
};

}  // namespace tolvane
