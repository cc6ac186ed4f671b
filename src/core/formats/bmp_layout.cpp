#include "bmp_layout.h"

#include "core/failure.h"
#include "core/formats/byte_reading.h"

#include <algorithm>
#include <bit>
#include <string>

namespace tolvane::bmp {
namespace {

using namespace bytes;

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

[[noreturn]] void damaged() {
    throw FailureError(FailureKind::damaged_image);
}

[[noreturn]] void unsupported_pixels(unsigned bits, uint32_t compression) {
    throw FailureError(
        FailureKind::unsupported_bmp_pixels,
        {{"bits", std::to_string(bits)}, {"compression", std::to_string(compression)}});
}

[[noreturn]] void truncated(uint64_t declared, uint64_t size) {
    throw FailureError(FailureKind::truncated_bmp,
                       {{"declared", std::to_string(declared)}, {"size", std::to_string(size)}});
}

bool windows_header(uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A mask must be one run of bits within the pixel.
Channel channel_of(uint32_t mask, unsigned bit_count) {
    Channel c;
    if (mask == 0)
        return c;
    if (bit_count < 32 && (mask >> bit_count) != 0)
        damaged();
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    if ((uint64_t(mask) >> c.shift) != (uint64_t(1) << c.bits) - 1)
        damaged();
    return c;
}

}  // namespace

uint64_t Layout::pixel_bytes() const {
    return rle() ? 0 : times(row_bytes, height);
}

Layout parse(const Bytes& b, uint64_t file_size) {
    if (b.size() < 18 || !has(b, 0, "BM"))
        damaged();
    Layout l;
    l.data_at = le32(b, 10);
    l.header_size = le32(b, 14);
    const uint32_t hs = l.header_size;
    if (hs != 12 && !(hs >= 16 && hs <= 124 && (hs <= 64 || windows_header(hs))))
        throw FailureError(FailureKind::unsupported_bmp_header, {{"size", std::to_string(hs)}});
    const uint64_t headers_end = 14 + uint64_t(hs);
    if (b.size() < headers_end)
        truncated(headers_end, file_size);

    uint32_t colours_used = 0;
    if (hs == 12) {
        l.width = le16(b, 18);
        l.height = le16(b, 20);
        l.bit_count = le16(b, 24);
    } else {
        const auto width = static_cast<int32_t>(le32(b, 18));
        const auto height = static_cast<int32_t>(le32(b, 22));
        if (width <= 0 || height == 0 || height == INT32_MIN)
            damaged();
        l.width = uint64_t(width);
        l.top_down = height < 0;
        l.height = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
        l.bit_count = le16(b, 28);
        // Headers shorter than 40 bytes (OS/2's) stop after any of their fields.
        l.compression = hs >= 20 ? le32(b, 30) : 0;
        if (hs >= 32) {
            l.x_pixels_per_metre = std::max<int32_t>(0, static_cast<int32_t>(le32(b, 38)));
            l.y_pixels_per_metre = std::max<int32_t>(0, static_cast<int32_t>(le32(b, 42)));
        }
        colours_used = hs >= 36 ? le32(b, 46) : 0;
    }
    if (l.width == 0 || l.height == 0)
        damaged();

    const unsigned bits = l.bit_count;
    const uint32_t comp = l.compression;
    // OS/2 2.x numbers its Huffman and 24-bit RLE compressions 3 and 4: neither is read.
    const bool masks_declared =
        windows_header(hs) && (comp == BI_BITFIELDS || comp == BI_ALPHABITFIELDS);
    if (comp == BI_RGB && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
        l.packing = Packing::indexed;
    } else if (comp == BI_RGB && bits == 24) {
        l.packing = Packing::bgr;
    } else if ((comp == BI_RGB || masks_declared) && (bits == 16 || bits == 32)) {
        l.packing = Packing::masked;
    } else if (comp == BI_RLE8 && bits == 8) {
        l.packing = Packing::rle8;
    } else if (comp == BI_RLE4 && bits == 4) {
        l.packing = Packing::rle4;
    } else {
        unsupported_pixels(bits, comp);
    }

    uint64_t masks_end = headers_end;
    if (l.packing == Packing::masked) {
        if (masks_declared) {
            // From a 52-byte header on, the masks are its fields; after a 40-byte one they follow
            // it, the alpha mask only with BI_ALPHABITFIELDS.
            const size_t at = 54;
            const bool with_alpha = hs >= 56 || comp == BI_ALPHABITFIELDS;
            const size_t masks_size = with_alpha ? 16 : 12;
            masks_end = hs == 40 ? at + masks_size : headers_end;
            if (b.size() < at + masks_size)
                truncated(at + masks_size, file_size);
            l.red = channel_of(le32(b, at), bits);
            l.green = channel_of(le32(b, at + 4), bits);
            l.blue = channel_of(le32(b, at + 8), bits);
            if (with_alpha)
                l.alpha = channel_of(le32(b, at + 12), bits);
        } else if (bits == 16) {
            l.red = channel_of(0x7C00, bits);
            l.green = channel_of(0x03E0, bits);
            l.blue = channel_of(0x001F, bits);
        } else {
            l.red = channel_of(0x00FF0000, bits);
            l.green = channel_of(0x0000FF00, bits);
            l.blue = channel_of(0x000000FF, bits);
            // The fourth byte behind a 40-byte header, as ImageMagick reads it: alpha when some
            // pixel sets it. Later headers say alpha through a mask, which BI_RGB leaves unused.
            if (hs == 40) {
                l.alpha = channel_of(0xFF000000, bits);
                l.alpha_when_set = true;
            }
        }
    }

    uint64_t palette_end = masks_end;
    if (bits <= 8) {
        const unsigned entry = hs == 12 ? 3 : 4;
        const unsigned full = 1u << bits;
        unsigned count = colours_used > 0 && colours_used <= full ? colours_used : full;
        // A palette ends where the pixels start, whatever its header counts.
        if (l.data_at >= headers_end)
            count =
                static_cast<unsigned>(std::min<uint64_t>(count, (l.data_at - headers_end) / entry));
        count = static_cast<unsigned>(std::min<uint64_t>(
            count, (b.size() - std::min<uint64_t>(b.size(), headers_end)) / entry));
        for (unsigned i = 0; i < count; ++i) {
            const size_t at = headers_end + size_t(i) * entry;
            l.palette[i * 3] = b[at + 2];
            l.palette[i * 3 + 1] = b[at + 1];
            l.palette[i * 3 + 2] = b[at];
        }
        l.palette_entries = count;
        palette_end = headers_end + uint64_t(count) * entry;
    }
    // Some writers leave the pixels' offset at zero: they follow the headers and the palette.
    if (l.data_at == 0)
        l.data_at = palette_end;
    if (l.data_at < masks_end)
        damaged();

    l.row_bytes = ceil_div(times(l.width, bits), 32) * 4;
    // Uncompressed rows take a known number of bytes: a file shorter than that is refused before
    // anything is decoded, whatever its header claims. Runs end where their codes say.
    const uint64_t declared = plus(l.data_at, l.pixel_bytes());
    if (declared > file_size)
        truncated(declared, file_size);
    return l;
}

}  // namespace tolvane::bmp
