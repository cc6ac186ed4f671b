#pragma once

// How a BMP file lays out its pixels, read from its headers alone: the file header, the info
// header of any of its sizes (OS/2's 12 and 16 to 64 bytes, Windows' 40 to 124), the colour masks
// and the palette. Shared by the header reader of the format's row, which sizes the memory and
// refuses a file before any decoder runs, and by the decoder itself.

#include "core/formats.h"

#include <array>
#include <cstdint>

namespace tolvane::bmp {

// One colour channel inside a 16- or 32-bit pixel; bits == 0 when the pixels do not carry it.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // The channel's value as 8 bits: its top 8 bits, or its bits repeated down to the last one
    // when it has fewer (5 bits abcde: abcdeabc), so that the brightest value of any width is 255.
    unsigned char of(uint32_t pixel) const {
        if (bits == 0)
            return 0;
        const uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<unsigned char>(value >> (bits - 8));
        uint32_t repeated = 0;
        int filled = 0;
        for (; filled < 8; filled += bits)
            repeated = repeated << bits | value;
        return static_cast<unsigned char>(repeated >> (filled - 8));
    }
};

enum class Packing {
    indexed,  // 1, 2, 4 or 8 bits of palette index per pixel, rows padded to 4 bytes
    masked,   // 16 or 32 bits per pixel, channels by mask
    bgr,      // 24 bits: blue, green, red
    rle8,     // runs of 8-bit palette indices
    rle4,     // runs of 4-bit palette indices
};

struct Layout {
    uint32_t header_size = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    bool top_down = false;  // the first row stored is the top one (a negative height)
    unsigned bit_count = 0;
    uint32_t compression = 0;
    Packing packing = Packing::bgr;
    uint64_t data_at = 0;    // where the pixels start in the file
    uint64_t row_bytes = 0;  // uncompressed rows: the bytes of one row with its padding
    std::array<unsigned char, 256 * 3> palette{};  // red, green, blue; black past its entries
    unsigned palette_entries = 0;
    uint32_t x_pixels_per_metre = 0;  // 0 when the header gives none
    uint32_t y_pixels_per_metre = 0;
    Channel red, green, blue, alpha;
    // 32-bit pixels without masks behind a 40-byte header: their fourth byte is alpha only when
    // some pixel sets it, since many writers leave it at zero (an image that would otherwise be
    // wholly transparent).
    bool alpha_when_set = false;

    bool rle() const { return packing == Packing::rle8 || packing == Packing::rle4; }
    // Whether the pixels may carry alpha: the decoded image has 4 bands when they do.
    bool may_have_alpha() const { return alpha.bits > 0; }
    // The bytes the uncompressed pixels take from data_at, saturated; 0 for RLE.
    uint64_t pixel_bytes() const;
};

// The most bytes parse() reads: the headers, the masks after a 40-byte header and a full palette.
inline constexpr size_t HEADER_BYTES = 14 + 124 + 16 + 256 * 4;

// The file's layout from its first bytes (up to HEADER_BYTES of them) and its size. Throws a
// FailureError for a header this reader does not follow (its size, its bits per pixel or its
// compression), or that contradicts itself (no width, masks that are not one run of bits, pixels
// before the headers or past the end of the file).
Layout parse(const Bytes& head, uint64_t file_size);

}  // namespace tolvane::bmp
