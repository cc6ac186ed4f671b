#pragma once

#include <cstdint>

namespace tolvane::platform {

// An area of private memory that reads as zeros and takes memory only where it is written or
// read, however large it is: on POSIX systems an anonymous mapping without reserved swap
// (MAP_NORESERVE), on Windows reserved address space whose pages are committed as they are
// made writable or first touched.
class SparseMemory {
  public:
    // An area of `size` bytes; without one, error() says why.
    explicit SparseMemory(std::uint64_t size);
    ~SparseMemory();
    SparseMemory(const SparseMemory&) = delete;
    SparseMemory& operator=(const SparseMemory&) = delete;

    int error() const { return error_; }
    std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

    // Makes `length` bytes from `offset` ready to be written at once (each page would otherwise
    // be made so at its first touch): 0 or the system's code.
    int make_writable(std::uint64_t offset, std::uint64_t length);

  private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    int error_ = 0;
};

}  // namespace tolvane::platform
