#pragma once

// Numbers read out of untrusted headers. Every offset is checked by the caller against what was
// read; products of declared numbers saturate rather than wrap, so that a crafted header cannot
// make a huge need look small.

#include "core/formats.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolvane::bytes {

// Every walk over a file's blocks stops after this many steps: a crafted file made of millions of
// tiny blocks must not turn reading a header into reading the whole file.
inline constexpr int MAX_BLOCKS = 4096;

inline bool has(const Bytes& b, size_t at, std::string_view text) {
    return b.size() >= at + text.size() &&
           std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

inline uint32_t be16(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 8 | b[at + 1];
}
inline uint32_t be32(const Bytes& b, size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}
inline uint32_t le16(const Bytes& b, size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8;
}
inline uint32_t le24(const Bytes& b, size_t at) {
    return le16(b, at) | uint32_t(b[at + 2]) << 16;
}
inline uint32_t le32(const Bytes& b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

inline uint64_t ceil_div(uint64_t a, uint64_t b) {
    return b == 0 ? 0 : a / b + (a % b != 0);
}

inline uint64_t times(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

inline uint64_t plus(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace tolvane::bytes
