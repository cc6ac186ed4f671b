#pragma once

// BMP files written byte by byte, for the variants no encoder at hand writes (top-down rows, OS/2
// headers, 4-bit runs, deltas and early ends of line or bitmap, 2-bit palettes) and for damaged
// ones.

#include "hostile_samples.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvane::testing {

struct BmpRecipe {
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t header_size = 40;  // 12 (OS/2 1.x), 40, 56, 64 (OS/2 2.x), 108 or 124
    std::string masks;          // red, green, blue (and alpha): after a 40-byte header, or inside
    std::string palette;        // the entries, 3 bytes each behind a 12-byte header, else 4
    uint32_t colours_used = 0;
    std::string pixels;
};

inline std::string bmp_file(const BmpRecipe& s) {
    std::string info;
    if (s.header_size == 12) {
        info =
            le32(12) + le16(uint32_t(s.width)) + le16(uint32_t(s.height)) + le16(1) + le16(s.bits);
    } else {
        info = le32(s.header_size) + le32(uint32_t(s.width)) + le32(uint32_t(s.height)) + le16(1) +
               le16(s.bits) + le32(s.compression) + le32(uint32_t(s.pixels.size())) + le32(2835) +
               le32(2835) + le32(s.colours_used) + le32(0);
        if (s.header_size > 40 && s.header_size != 64) {
            std::string masks = s.masks;
            masks.resize(16, '\0');
            info += masks;
        }
        info.resize(s.header_size, '\0');
        if (s.header_size == 40)
            info += s.masks;
    }
    const uint32_t data_at = uint32_t(14 + info.size() + s.palette.size());
    return "BM" + le32(uint32_t(data_at + s.pixels.size())) + le32(0) + le32(data_at) + info +
           s.palette + s.pixels;
}

// `count` palette entries of `entry` bytes (blue, green, red and a zero byte), each colour
// distinct.
inline std::string bmp_palette(int count, int entry = 4) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += char(i * 37 % 256);          // blue
        out += char((i * 101 + 13) % 256);  // green
        out += char(255 - i * 53 % 256);    // red
        if (entry == 4)
            out += '\0';
    }
    return out;
}

// Uncompressed rows of `bits`-bit values given by value(x, stored row), each row padded to 4
// bytes; 16 and 32-bit values little-endian, 24-bit ones three bytes of it.
inline std::string bmp_rows(int width, int height, int bits,
                            const std::function<uint32_t(int x, int row)>& value) {
    std::string out;
    for (int r = 0; r < height; ++r) {
        std::string row;
        if (bits < 8) {
            unsigned acc = 0;
            int used = 0;
            for (int x = 0; x < width; ++x) {
                acc = acc << bits | (value(x, r) & ((1u << bits) - 1));
                used += bits;
                if (used == 8) {
                    row += char(acc);
                    acc = 0;
                    used = 0;
                }
            }
            if (used > 0)
                row += char(acc << (8 - used));
        } else {
            for (int x = 0; x < width; ++x) {
                const uint32_t v = value(x, r);
                for (int b = 0; b < bits / 8; ++b)
                    row += char(v >> (8 * b));
            }
        }
        row.resize((row.size() + 3) / 4 * 4, '\0');
        out += row;
    }
    return out;
}

// Run-length codes, byte by byte.
inline std::string bmp_codes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

}  // namespace tolvane::testing
