/*
 * Encodes an 8-bit RGB or RGBA image as a BMP held in memory. encode_bmp sizes the buffer and
 * writes the headers, then has libvips compute the image, and write_rows reorders the channels and
 * places each row from the bottom up. Rows carries the buffer's geometry to that callback.
 */
#include "bmp_writer.h"

#include <cstring>
#include <stdexcept>

namespace tolvane {
namespace {

constexpr uint32_t FILE_HEADER = 14;
constexpr uint32_t V5_HEADER = 124;
constexpr uint32_t LCS_sRGB = 0x73524742;  // 'sRGB'
constexpr uint32_t LCS_GM_IMAGES = 4;

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

struct Rows {
    unsigned char* data;  // the first byte of the bottom row
    uint64_t row_bytes;
    int height;
    int bands;
};

// Each band of rows as libvips computes them, top first, into its place from the bottom.
int write_rows(VipsRegion* region, VipsRect* area, void* a) {
    const auto* rows = static_cast<const Rows*>(a);
    for (int y = area->top; y < area->top + area->height; ++y) {
        const auto* in = reinterpret_cast<const unsigned char*>(VIPS_REGION_ADDR(region, 0, y));
        // With 10 rows, y = 0 goes 9 rows into the pixel data. The row's padding is not written
        // here and keeps the buffer's initial bytes.
        unsigned char* out = rows->data + uint64_t(rows->height - 1 - y) * rows->row_bytes;
        for (int x = 0; x < area->width; ++x, in += rows->bands, out += rows->bands) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (rows->bands == 4)
                out[3] = in[3];
        }
    }
    return 0;
}

}  // namespace

Bytes encode_bmp(const vips::VImage& image) {
    const int bands = image.bands();
    if (image.format() != VIPS_FORMAT_UCHAR || (bands != 3 && bands != 4))
        throw std::invalid_argument("BMP is written from 8-bit RGB or RGBA pixels");
    // Keeps the 32-bit size fields from overflowing: 32767 x 32767 x 4 + 138 is 4294705294, just
    // under 2^32.
    if (image.width() > BMP_LARGEST_SIDE || image.height() > BMP_LARGEST_SIDE)
        throw std::invalid_argument("BMP is written up to 32767 pixels a side");
    const uint32_t bits = bands == 4 ? 32 : 24;
    // Rounds up to a multiple of 4 bytes: 5 pixels of 24 bits make 120 bits, and (120 + 31) / 32 *
    // 4 = 16, one byte of it padding.
    const uint64_t row_bytes = (uint64_t(image.width()) * bits + 31) / 32 * 4;
    const uint64_t data_size = row_bytes * uint64_t(image.height());
    const uint32_t data_at = FILE_HEADER + V5_HEADER;
    Bytes file(data_at + data_size);
    unsigned char* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<uint32_t>(file.size()));
    put32(h + 10, data_at);
    unsigned char* v5 = h + FILE_HEADER;
    put32(v5, V5_HEADER);
    put32(v5 + 4, static_cast<uint32_t>(image.width()));
    put32(v5 + 8, static_cast<uint32_t>(image.height()));  // positive: the bottom row first
    put16(v5 + 12, 1);
    put16(v5 + 14, bits);
    put32(v5 + 16, bands == 4 ? 3 : 0);  // BI_BITFIELDS for the alpha mask, else BI_RGB
    put32(v5 + 20, static_cast<uint32_t>(data_size));
    // Resolution, colours used and important stay 0: none is stated.
    put32(v5 + 40, 0x00FF0000);
    put32(v5 + 44, 0x0000FF00);
    put32(v5 + 48, 0x000000FF);
    put32(v5 + 52, 0xFF000000);
    put32(v5 + 56, LCS_sRGB);
    put32(v5 + 108, LCS_GM_IMAGES);

    Rows rows{file.data() + data_at, row_bytes, image.height(), bands};
    // rows may live on the stack because vips_sink_disc returns only after its last call to
    // write_rows.
    if (vips_sink_disc(image.get_image(), write_rows, &rows) != 0)
        throw vips::VError();
    return file;
}

}  // namespace tolvane
