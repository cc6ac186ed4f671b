/*
 * Fills a reserved area of the file's size in two passes: the listed blocks are read in first,
 * then the cleared stretches are zeroed, an order that lets the zeros win where both overlap.
 */
#include "sparse_file_copy.h"

#include "platform/error_text.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

[[noreturn]] void cannot_reserve(int error) {
    throw std::runtime_error("cannot reserve memory for the metadata: " +
                             platform::error_text(error));
}

}  // namespace

SparseFileCopy::SparseFileCopy(const OpenedSource& file, const std::vector<FileBlock>& blocks,
                               const std::vector<FileBlock>& cleared)
    : memory_(file.size()) {
    // Pages are given memory only once written; those never written read as zeros.
    if (memory_.error() != 0)
        cannot_reserve(memory_.error());
    const uint64_t size = memory_.size();
    uint8_t* data = memory_.data();
    for (const FileBlock& block : blocks) {
        if (block.offset >= size)
            continue;
        // The check above keeps this subtraction from wrapping. A block at offset 900 of size 200
        // in a file of 1000 bytes is cut to 100.
        const uint64_t wanted = std::min(block.size, size - block.offset);
        if (const int error = memory_.make_writable(block.offset, wanted))
            cannot_reserve(error);
        const Bytes bytes = file.read(block.offset, size_t(wanted));
        // Copies as many bytes as the read returned, not `wanted`, so a short read never runs past
        // its buffer.
        std::copy(bytes.begin(), bytes.end(), data + block.offset);
    }
    for (const FileBlock& block : cleared) {
        if (block.offset >= size)
            continue;
        const uint64_t length = std::min(block.size, size - block.offset);
        if (const int error = memory_.make_writable(block.offset, length))
            cannot_reserve(error);
        std::fill_n(data + block.offset, size_t(length), 0);
    }
}

}  // namespace tolvane
