#pragma once

// Small files that declare huge images, built byte by byte: the headers of the accepted formats,
// and for GIF and WebP whole images of any size in a few bytes (one colour compresses to almost
// nothing). Shared by the tests and the benchmark of hostile inputs; they link zlib.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

inline std::string le16(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
inline std::string le32(uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
inline std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A PNG chunk: its length, type, data and the CRC of type and data.
inline std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

// A PNG signature and header; the image data (zlib stream) is the caller's.
inline std::string png_head(uint32_t width, uint32_t height, int colour_type, bool interlaced,
                            int bit_depth = 8) {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           png_chunk("IHDR", be32(width) + be32(height) + char(bit_depth) + char(colour_type) +
                                 '\0' + '\0' + char(interlaced ? 1 : 0));
}

// A GIF of one frame in one colour, whole and valid at any size: LZW codes of ever longer runs of
// that colour, then the longest run over and over once the code table is full.
inline std::string uniform_gif(uint32_t width, uint32_t height) {
    std::string gif = "GIF89a" + le16(width) + le16(height) + char(0x81) + '\0' + '\0';
    gif += std::string("\0\0\0\xFF\xFF\xFF\0\0\0\0\0\0", 12);  // 4 colours
    gif += char(0x2C) + le16(0) + le16(0) + le16(width) + le16(height) + '\0';
    const int min_code_size = 2;
    gif += char(min_code_size);

    std::string data;
    uint32_t bits = 0;
    int bit_count = 0;
    int width_bits = min_code_size + 1;
    const auto emit = [&](uint32_t code) {
        bits |= code << bit_count;
        bit_count += width_bits;
        while (bit_count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            bit_count -= 8;
        }
    };
    const uint32_t clear = 1u << min_code_size, end = clear + 1;
    uint32_t next = end + 1;  // the code the decoder adds next
    emit(clear);
    uint64_t left = uint64_t(width) * height;
    emit(0);  // one pixel; every later code is a run one longer than the previous
    --left;
    while (left > 0) {
        // Code c >= end + 1 stands for a run of c - end + 1 pixels.
        const uint64_t run = next < 4096 ? next - end + 1 : 4095 - end + 1;
        if (run <= left) {
            emit(next < 4096 ? next : 4095);
            left -= run;
        } else {
            emit(left == 1 ? 0 : uint32_t(left + end - 1));
            left = 0;
        }
        if (next < 4096) {
            ++next;
            if (next == (1u << width_bits) && width_bits < 12)
                ++width_bits;
        }
    }
    emit(end);
    if (bit_count > 0)
        data += char(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        gif += char(block.size()) + block;
    }
    return gif + '\0' + ';';
}

// A lossless WebP of one opaque black colour at any size up to 16384 x 16384: every code has a
// single symbol, so the pixels take no bits at all.
inline std::string uniform_webp(uint32_t width, uint32_t height) {
    std::string bits_out;
    uint64_t bits = 0;
    int count = 0;
    const auto put = [&](uint64_t value, int n) {
        bits |= value << count;
        count += n;
        while (count >= 8) {
            bits_out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    put(0x2F, 8);
    put(width - 1, 14);
    put(height - 1, 14);
    put(0, 1);  // no alpha
    put(0, 3);  // version
    put(0, 1);  // no transform
    put(0, 1);  // no colour cache
    put(0, 1);  // no meta codes
    for (int code = 0; code < 5; ++code) {
        put(1, 1);  // simple code
        put(0, 1);  // one symbol
        if (code == 3) {
            put(1, 1);  // alpha: an 8-bit symbol, 255
            put(255, 8);
        } else {
            put(0, 1);  // a 1-bit symbol, 0
            put(0, 1);
        }
    }
    if (count > 0)
        bits_out += char(bits & 0xFF);
    if (bits_out.size() % 2 != 0)
        bits_out += '\0';
    const std::string chunk = "VP8L" + le32(uint32_t(bits_out.size())) + bits_out;
    return "RIFF" + le32(uint32_t(4 + chunk.size())) + "WEBP" + chunk;
}

// A BMP header for uncompressed 24-bit pixels; the caller extends the file to `file_size` (a
// sparse file holds the pixels of a huge image in a few blocks).
inline std::string bmp_head(int32_t width, int32_t height, uint32_t file_size) {
    const uint32_t row = (uint32_t(width) * 24 + 31) / 32 * 4;
    return "BM" + le32(file_size) + le32(0) + le32(54) + le32(40) + le32(uint32_t(width)) +
           le32(uint32_t(height)) + le16(1) + le16(24) + le32(0) +
           le32(row * uint32_t(height < 0 ? -height : height)) + le32(2835) + le32(2835) + le32(0) +
           le32(0);
}

// A little-endian TIFF with one directory. Each field's value bytes are stored after the
// directory when longer than 4; a field given `at` points there instead, stored nowhere (a value
// lying in a hole of a sparse file, or shared pixel data placed by the caller).
struct TiffField {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG, 7 UNDEFINED
    uint32_t count;
    std::string value;  // little-endian bytes, count times the type's size
    uint32_t at = 0;
};

inline TiffField tiff_long(uint16_t tag, uint32_t v) {
    return {tag, 4, 1, le32(v)};
}
inline TiffField tiff_short(uint16_t tag, uint16_t v) {
    return {tag, 3, 1, le16(v)};
}
inline TiffField tiff_longs(uint16_t tag, uint32_t v, uint32_t count) {
    std::string value;
    value.reserve(size_t(count) * 4);
    for (uint32_t i = 0; i < count; ++i)
        value += le32(v);
    return {tag, 4, count, value};
}

inline std::string tiff_file(std::vector<TiffField> fields) {
    std::sort(fields.begin(), fields.end(),
              [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    std::string head = "II*" + std::string(1, '\0') + le32(8) + le16(uint16_t(fields.size()));
    std::string values;
    const uint32_t values_at = uint32_t(8 + 2 + 12 * fields.size() + 4);
    for (const auto& f : fields) {
        head += le16(f.tag) + le16(f.type) + le32(f.count);
        if (f.at != 0) {
            head += le32(f.at);
        } else if (f.value.size() <= 4) {
            head += f.value + std::string(4 - f.value.size(), '\0');
        } else {
            head += le32(values_at + uint32_t(values.size()));
            values += f.value;
            if (values.size() % 2 != 0)
                values += '\0';
        }
    }
    return head + le32(0) + values;
}

}  // namespace tolvane::testing
