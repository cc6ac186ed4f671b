#pragma once

// Small image files written byte by byte, for header features no encoder at hand writes: a PNG
// colour key on grey or true colour, a palette with transparent entries, a TIFF without its
// BitsPerSample tag.

#include "hostile_samples.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::testing {

struct PngChunk {
    std::string type;
    std::string data;
};

// A PNG of 8-bit samples; `rows` holds each row's samples without the filter byte. The extra
// chunks (PLTE, tRNS) go between IHDR and the image data.
inline std::string png_file(int width, int height, int colour_type,
                            const std::vector<std::string>& rows,
                            const std::vector<PngChunk>& extra = {}) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    header += be32(width);
    header += be32(height);
    header += std::string{8, static_cast<char>(colour_type), 0, 0, 0};
    out += png_chunk("IHDR", header);
    for (const PngChunk& chunk : extra)
        out += png_chunk(chunk.type, chunk.data);
    std::string raw;
    for (const std::string& row : rows)
        raw += '\0' + row;
    std::vector<Bytef> packed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(packed.size());
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    out += png_chunk("IDAT", std::string(packed.begin(), packed.begin() + long(size)));
    out += png_chunk("IEND", "");
    return out;
}

// A little-endian, uncompressed, single-strip grey TIFF (black is zero). `bits` 0 leaves the
// BitsPerSample tag out, which means one bit per sample; `rows` holds each row's packed bytes.
inline std::string grey_tiff_file(int width, int height, int bits,
                                  const std::vector<std::string>& rows) {
    std::string pixels;
    for (const std::string& row : rows)
        pixels += row;
    struct Entry {
        uint32_t tag, value;
    };
    std::vector<Entry> entries = {{256, uint32_t(width)}, {257, uint32_t(height)}};
    if (bits > 0)
        entries.push_back({258, uint32_t(bits)});
    entries.push_back({259, 1});  // no compression
    entries.push_back({262, 1});  // black is zero
    const uint32_t ifd_size = 2 + 12 * uint32_t(entries.size() + 3) + 4;
    const uint32_t pixels_at = 8 + ifd_size;
    entries.push_back({273, pixels_at});
    entries.push_back({278, uint32_t(height)});
    entries.push_back({279, uint32_t(pixels.size())});

    std::string out = "II*";
    out += '\0';
    out += le32(8);
    out += le16(uint32_t(entries.size()));
    for (const Entry& e : entries) {
        const bool is_long = e.tag == 273 || e.tag == 279;
        out += le16(e.tag);
        out += le16(is_long ? 4 : 3);
        out += le32(1);
        if (is_long) {
            out += le32(e.value);
        } else {
            out += le16(e.value);
            out += le16(0);
        }
    }
    out += le32(0);
    return out + pixels;
}

}  // namespace tolvane::testing
