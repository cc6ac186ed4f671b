#include "platform/sparse_memory.h"

#include <sys/mman.h>

#include <cerrno>

namespace tolvane::platform {

SparseMemory::SparseMemory(std::uint64_t size) : size_(size) {
    if (size == 0)
        return;
    // Pages get memory only once written; those only read stay the one shared page of zeros.
    void* area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) {
        error_ = errno;
        size_ = 0;
        return;
    }
    data_ = static_cast<std::uint8_t*>(area);
}

SparseMemory::~SparseMemory() {
    if (data_ != nullptr)
        ::munmap(data_, size_);
}

int SparseMemory::make_writable(std::uint64_t, std::uint64_t) {
    return 0;  // the whole mapping is writable from the start
}

}  // namespace tolvane::platform
