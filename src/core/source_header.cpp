/*
 * Reads an image's dimensions, orientation and other facts about its layout from the header
 * blocks, without decoding pixels. read_source_header picks one reader by format, and that reader
 * fills a SourceHeader from bounded reads at offsets in the file. When a block is short or
 * malformed the readers mostly return early, leaving the fields they did not reach at their
 * defaults; a BMP shorter than its header declares throws instead. JPEG, PNG and WebP share
 * exif_orientation, which parses the embedded block with the same TiffDirectory that read_tiff
 * uses.
 */
#include "source_header.h"

#include "core/tiff_directory.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {
namespace {

using Bytes = std::vector<unsigned char>;

// Every walk over a file's blocks stops after this many steps: a crafted file made of millions of
// tiny blocks must not turn reading a header into reading the whole file.
constexpr int MAX_BLOCKS = 4096;

// The length test comes before the comparison, so a short read simply does not match.
bool has(const Bytes& b, size_t at, std::string_view text) {
    return b.size() >= at + text.size() &&
           std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

// These integer readers do not check bounds: the caller must first make sure that the buffer holds
// the bytes.
uint32_t be16(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 8 | b[at + 1];
}
uint32_t be32(const Bytes& b, size_t at) {
    return be16(b, at) << 16 | be16(b, at + 2);
}
uint32_t le16(const Bytes& b, size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8;
}
uint32_t le24(const Bytes& b, size_t at) {
    return le16(b, at) | uint32_t(b[at + 2]) << 16;
}
uint32_t le32(const Bytes& b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Compared at full width before narrowing, so a huge value cannot turn into a valid one; anything
// outside 1 to 8 means upright, 1.
int valid_orientation(uint64_t value) {
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Adds the remainder test instead of b - 1 before dividing, which could overflow for large a. 17
// over 8 gives 3; a zero divisor gives 0.
uint64_t ceil_div(uint64_t a, uint64_t b) {
    return b == 0 ? 0 : a / b + (a % b != 0);
}

// Products of declared numbers saturate rather than wrap: a crafted header must not make a huge
// need look small.
uint64_t times(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// The returned reader holds a reference, so it must not outlive `file`.
ReadAt reader_of(const SourceFile& file) {
    return [&file](uint64_t offset, size_t n) { return file.read(offset, n); };
}

// The prefix is optional. Its length is given explicitly because the literal contains NUL bytes,
// where a plain string_view would end. Tag 274 is the orientation.
int exif_orientation(const SourceFile& file, uint64_t at) {
    if (has(file.read(at, 6), 0, std::string_view("Exif\0\0", 6)))
        at += 6;
    return valid_orientation(TiffDirectory(reader_of(file), at).first_number(274).value_or(1));
}

void read_tiff(const SourceFile& file, SourceHeader& h) {
    const TiffDirectory dir(reader_of(file), 0);
    // The decoder keeps sizes in 32 bits; larger ones are refused long before they matter here.
    h.width = std::min<uint64_t>(dir.first_number(256).value_or(0), UINT32_MAX);
    h.height = std::min<uint64_t>(dir.first_number(257).value_or(0), UINT32_MAX);
    h.orientation = valid_orientation(dir.first_number(274).value_or(1));
    const uint64_t samples = std::max<uint64_t>(1, dir.first_number(277).value_or(1));
    // Tag 258 may hold one depth per sample; the first one is used for all of them.
    const uint64_t bits = std::max<uint64_t>(1, dir.first_number(258).value_or(1));
    h.channels = static_cast<int>(std::min<uint64_t>(samples, 1u << 16));
    h.bytes_per_sample = static_cast<int>(std::clamp<uint64_t>(ceil_div(bits, 8), 1, 8));
    // Everything is computed in bits per row first, then bytes: a 1-bit image packs 8 per byte.
    const uint64_t sample_bits = std::min<uint64_t>(samples * bits, 1u << 20);
    const auto tile_width = dir.first_number(322);
    const auto tile_height = dir.first_number(323);
    if (tile_width && tile_height && *tile_width > 0 && *tile_height > 0) {
        // A chunk's bytes here cover a whole row of tiles. For 1000x600 at 24 bits with 256x256
        // tiles, 4 across and 3 down make 12 chunks, and a row takes 4 * 256 * 3 * 256 = 786432
        // bytes.
        const uint64_t across = ceil_div(h.width, *tile_width);
        h.tiff_chunks = times(across, ceil_div(h.height, *tile_height));
        h.tiff_chunk_bytes =
            times(ceil_div(times(times(across, *tile_width), sample_bits), 8), *tile_height);
    } else {
        // Without tag 278 the image is one strip, and a larger value is cut to the height. 1000
        // rows in strips of 300 make 4 chunks.
        const uint64_t rows = std::min(dir.first_number(278).value_or(h.height), h.height);
        h.tiff_chunks = rows == 0 ? 0 : ceil_div(h.height, rows);
        h.tiff_chunk_bytes = times(ceil_div(times(h.width, sample_bits), 8), rows);
    }
    for (const auto& e : dir.entries()) {
        if (!dir.out_of_line(e))
            continue;
        // A value cannot be longer than what follows it in the file; a reader fills its buffer
        // from the file as it goes.
        const uint64_t offset = dir.value_offset(e);
        // The offset is tested first because the unsigned subtraction would wrap past the end.
        // With 100 bytes left, a value claiming 4000 counts as 100. Tag 34675, the ICC profile, is
        // totalled apart from the rest.
        const uint64_t bytes =
            offset >= file.size() ? 0 : std::min(dir.value_bytes(e), file.size() - offset);
        (e.tag == 34675 ? h.icc_bytes : h.tiff_tag_bytes) += bytes;
    }
}

void read_jpeg(const SourceFile& file, SourceHeader& h) {
    uint64_t at = 2;
    for (int step = 0; step < MAX_BLOCKS; ++step) {
        const Bytes m = file.read(at, 4);
        if (m.size() < 4 || m[0] != 0xFF)
            return;
        if (m[1] == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        const unsigned marker = m[1];
        const uint32_t length = be16(m, 2);
        // C4, C8 and CC lie in the same range but are not frame headers.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The walk ends at the frame header, so only an EXIF block placed before it sets the
        // orientation.
        if (sof) {
            const Bytes f = file.read(at + 4, std::min<uint32_t>(length, 6 + 3 * 255));
            if (f.size() < 6)
                return;
            h.height = be16(f, 1);
            h.width = be16(f, 3);
            // Counts only components whose three-byte entries were actually read: 15 bytes hold 3,
            // even if the header says 4.
            const unsigned components = std::min<size_t>(f[5], (f.size() - 6) / 3);
            h.channels = static_cast<int>(std::max(1u, components));
            h.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            const auto sampling = [&](unsigned c, unsigned shift) {
                return std::max(1u, unsigned(f[6 + 3 * c + 1] >> shift) & 15u);
            };
            unsigned max_h = 1, max_v = 1;
            for (unsigned c = 0; c < components; ++c) {
                max_h = std::max(max_h, sampling(c, 4));
                max_v = std::max(max_v, sampling(c, 0));
            }
            // At 1000 pixels wide with a largest factor of 2, a component of factor 2 needs 125
            // blocks, rounded up to 126; one of factor 1 covers 500 pixels and needs 63.
            for (unsigned c = 0; c < components; ++c) {
                const unsigned ch = sampling(c, 4);
                const unsigned cv = sampling(c, 0);
                // Blocks of 8x8 coefficients, rounded up to whole units of the component.
                const uint64_t across =
                    ceil_div(ceil_div(ceil_div(h.width * ch, max_h), 8), ch) * ch;
                const uint64_t down =
                    ceil_div(ceil_div(ceil_div(h.height * cv, max_v), 8), cv) * cv;
                h.jpeg_coefficients += across * down * 64;
            }
            return;
        }
        if (marker == 0xE1)
            h.orientation = exif_orientation(file, at + 4);
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return;  // image data before any frame header: the decoder will say what is wrong
        // The length includes its own two bytes but not the marker's, so a length of 16 moves on
        // by 18.
        at += 2 + length;
    }
}

void read_png(const SourceFile& file, SourceHeader& h) {
    const Bytes ihdr = file.read(8, 25);
    if (ihdr.size() < 25 || !has(ihdr, 4, "IHDR"))
        return;
    h.width = be32(ihdr, 8);
    h.height = be32(ihdr, 12);
    const unsigned depth = ihdr[16], colour_type = ihdr[17];
    h.bytes_per_sample = depth == 16 ? 2 : 1;
    // Palette images (type 3) count as 4 channels, like RGBA (type 6).
    h.channels = colour_type == 0 ? 1 : colour_type == 4 ? 2 : colour_type == 2 ? 3 : 4;
    h.interlaced = ihdr[20] == 1;
    uint64_t at = 8 + 25;
    for (int step = 0; step < MAX_BLOCKS; ++step) {
        const Bytes c = file.read(at, 8);
        // Stops at the first image data, so an eXIf chunk after it is not seen.
        if (c.size() < 8 || has(c, 4, "IDAT") || has(c, 4, "IEND"))
            return;
        if (has(c, 4, "eXIf"))
            h.orientation = exif_orientation(file, at + 8);
        // The 12 covers length, type and checksum. Widening first keeps a length near the 32-bit
        // limit from wrapping and sending the walk backwards.
        at += 12 + uint64_t(be32(c, 0));
    }
}

void read_gif(const SourceFile& file, SourceHeader& h) {
    // The frame buffer is as large as the screen, grown to hold the first frame; that frame
    // follows the colour table and a few extension blocks, so a bounded window finds it.
    const Bytes b = file.read(0, 1 << 20);
    if (b.size() < 13)
        return;
    h.width = le16(b, 6);
    h.height = le16(b, 8);
    h.channels = 4;
    // The colour table, if present, follows the 13 fixed bytes with 3 bytes for each colour: size
    // bits of 7 mean 256 colours, 768 bytes, so blocks start at 781.
    size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0);
    for (int step = 0; step < MAX_BLOCKS && at < b.size(); ++step) {
        if (b[at] == 0x2C && at + 9 <= b.size()) {
            // Uses the frame's far edge, not just its width: a screen 100 wide with a frame of 90
            // at offset 20 gives 110.
            h.width = std::max<uint64_t>(h.width, le16(b, at + 1) + le16(b, at + 5));
            h.height = std::max<uint64_t>(h.height, le16(b, at + 3) + le16(b, at + 7));
            return;
        }
        if (b[at] != 0x21)
            return;
        at += 2;  // introducer and label, then sub-blocks up to an empty one
        while (at < b.size() && b[at] != 0)
            at += 1 + size_t(b[at]);
        ++at;
    }
}

void read_webp(const SourceFile& file, SourceHeader& h) {
    const Bytes b = file.read(0, 30);
    if (b.size() < 30)
        return;
    if (has(b, 12, "VP8X")) {
        // The canvas sides are stored less one, in 24 bits each.
        h.width = le24(b, 24) + 1;
        h.height = le24(b, 27) + 1;
        h.channels = (b[20] & 0x10) || (b[20] & 0x02) ? 4 : 3;  // alpha, or animation frames
    } else if (has(b, 12, "VP8L")) {
        // One little-endian word packs width less one in 14 bits, height less one in the next 14,
        // then the alpha bit.
        const uint32_t bits = le32(b, 21);
        h.width = (bits & 0x3FFF) + 1;
        h.height = (bits >> 14 & 0x3FFF) + 1;
        h.channels = bits >> 28 & 1 ? 4 : 3;
    } else if (has(b, 12, "VP8 ")) {
        // The top two bits of each field are a scaling hint, not part of the size.
        h.width = le16(b, 26) & 0x3FFF;
        h.height = le16(b, 28) & 0x3FFF;
    }
    // Unlike the PNG walk, this one passes over the image data, since WebP places EXIF after it.
    uint64_t at = 12;
    for (int step = 0; step < MAX_BLOCKS; ++step) {
        const Bytes c = file.read(at, 8);
        if (c.size() < 8)
            return;
        if (has(c, 0, "EXIF"))
            h.orientation = exif_orientation(file, at + 8);
        // Chunks are padded to an even length: a size of 5 takes 6 bytes, so the walk moves on by
        // 14.
        at += 8 + ((uint64_t(le32(c, 4)) + 1) & ~uint64_t(1));
    }
}

void read_bmp(const SourceFile& file, SourceHeader& h) {
    const Bytes b = file.read(0, 54);
    if (b.size() < 26)
        return;
    const uint32_t data_at = le32(b, 10);
    const uint32_t header_size = le32(b, 14);
    uint32_t bit_count = 0, compression = 0;
    if (header_size == 12) {
        h.width = le16(b, 18);
        h.height = le16(b, 20);
        bit_count = le16(b, 24);
    } else if (b.size() >= 34) {
        const auto width = static_cast<int32_t>(le32(b, 18));
        const auto height = static_cast<int32_t>(le32(b, 22));
        h.width = width < 0 ? 0 : uint64_t(width);
        // Widened before negating, because the lowest 32-bit value has no positive counterpart in
        // 32 bits.
        h.height = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);  // top-down
        bit_count = le16(b, 28);
        compression = le32(b, 30);
    } else {
        return;
    }
    h.channels = bit_count == 32 ? 4 : 3;
    // Uncompressed rows take a known number of bytes: a file shorter than that is refused before
    // anything is decoded, whatever its header claims.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && bit_count > 0) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, or 4 words, so 16 bytes.
        const uint64_t row = ceil_div(times(h.width, bit_count), 32) * 4;
        // The cap leaves room to add data_at to a saturated product without wrapping to a small
        // number.
        const uint64_t declared =
            uint64_t(data_at) + std::min(times(row, h.height), UINT64_MAX / 2);
        if (declared > file.size()) {
            throw std::runtime_error("truncated BMP: the header declares " +
                                     std::to_string(declared) + " bytes, the file holds " +
                                     std::to_string(file.size()));
        }
    }
}

// A format added to the table of formats also needs an entry here and a case in
// read_source_header; without the entry this throws.
SourceFormat source_format(const ImageFormat& format) {
    static const std::pair<std::string_view, SourceFormat> by_name[] = {
        {"png", SourceFormat::png},   {"jpg", SourceFormat::jpeg},  {"gif", SourceFormat::gif},
        {"webp", SourceFormat::webp}, {"tiff", SourceFormat::tiff}, {"bmp", SourceFormat::bmp}};
    for (const auto& [name, kind] : by_name) {
        if (format.name == name)
            return kind;
    }
    throw std::logic_error("no header reader for " + std::string(format.name));
}

}  // namespace

// The caller's format is taken as given: the readers skip the leading signature without checking
// it, so the content must have been identified beforehand.
SourceHeader read_source_header(const SourceFile& file, const ImageFormat& image_format) {
    const SourceFormat format = source_format(image_format);
    SourceHeader h;
    h.format = format;
    h.file_size = file.size();
    switch (format) {
        case SourceFormat::png:
            read_png(file, h);
            break;
        case SourceFormat::jpeg:
            read_jpeg(file, h);
            break;
        case SourceFormat::gif:
            read_gif(file, h);
            break;
        case SourceFormat::webp:
            read_webp(file, h);
            break;
        case SourceFormat::tiff:
            read_tiff(file, h);
            break;
        case SourceFormat::bmp:
            read_bmp(file, h);
            break;
    }
    return h;
}

}  // namespace tolvane
