#include "sparse_file_copy.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tolvane {

SparseFileCopy::SparseFileCopy(const OpenedSource& file, const std::vector<FileBlock>& blocks,
                               const std::vector<FileBlock>& cleared)
    : size_(file.size()) {
    if (size_ == 0)
        return;
    // Pages are given memory only once written; those never written stay shared zeros.
    void* area = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        throw std::runtime_error(std::string("cannot reserve memory for the metadata: ") +
                                 std::strerror(errno));
    data_ = static_cast<uint8_t*>(area);
    for (const FileBlock& block : blocks) {
        if (block.offset >= size_)
            continue;
        const uint64_t wanted = std::min(block.size, size_ - block.offset);
        const Bytes bytes = file.read(block.offset, size_t(wanted));
        std::copy(bytes.begin(), bytes.end(), data_ + block.offset);
    }
    for (const FileBlock& block : cleared) {
        if (block.offset < size_)
            std::fill_n(data_ + block.offset, size_t(std::min(block.size, size_ - block.offset)),
                        0);
    }
}

SparseFileCopy::~SparseFileCopy() {
    if (data_ != nullptr)
        ::munmap(data_, size_);
}

}  // namespace tolvane
