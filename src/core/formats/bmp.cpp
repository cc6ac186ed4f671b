// BMP: read and written through the ImageMagick bridge, for which libvips has no native decoder;
// called for "BM" content alone.

#include "core/failure.h"
#include "core/formats/byte_reading.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"
#include "core/formats/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

constexpr uint64_t MiB = uint64_t(1) << 20;

bool is_bmp(const Bytes& head) {
    return has(head, 0, "BM");
}

// From the bit count of the info header: 1 bit bilevel, up to 8 palette.
SourceTraits bmp_traits(const Bytes& head, const ReadAt&) {
    SourceTraits traits;
    if (head.size() < 30)
        return traits;
    const uint32_t header_size = le32(head, 14);
    const unsigned bit_count = header_size == 12 ? le16(head, 24) : le16(head, 28);
    traits.palette = bit_count > 1 && bit_count <= 8;
    traits.bilevel = bit_count == 1;
    return traits;
}

void read_bmp_header(const OpenedSource& file, SourceHeader& h) {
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
        const uint64_t row = ceil_div(times(h.width, bit_count), 32) * 4;
        const uint64_t declared =
            uint64_t(data_at) + std::min(times(row, h.height), UINT64_MAX / 2);
        if (declared > file.size()) {
            throw FailureError(FailureKind::truncated_bmp, {{"declared", std::to_string(declared)},
                                                            {"size", std::to_string(file.size())}});
        }
    }
}

// The file in memory, and ImageMagick's 16-bit pixels, which its resource policy moves to disk
// beyond a few hundred megabytes.
uint64_t bmp_decoder_memory(const SourceHeader& h) {
    return plus(h.file_size, std::min(times(times(h.width, h.height), 8), 512 * MiB));
}

// ImageMagick decodes the whole file anyway. It is handed the bytes rather than the name, because
// it reads meaning into names ("x[0].bmp", "bmp:x"): one buffer of the file's size, read once and
// handed over without a copy.
VImage load_bmp(const OpenedSource& file, int) {
    VipsBlob* blob = read_whole_file(file);
    try {
        VImage img = VImage::magickload_buffer(blob, load_options());
        vips_area_unref(VIPS_AREA(blob));
        return img;
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

// Encoded in memory, also for a file, which is written by us: ImageMagick reads meaning into file
// names.
Bytes save_bmp_to_memory(const VImage& image, int) {
    return take_blob(image.magicksave_buffer(VImage::option()->set("format", "bmp")));
}

void save_bmp(const VImage& image, const std::string& path, int quality) {
    const Bytes file = save_bmp_to_memory(image, quality);
    write_whole_file(path, file.data(), file.size());
}

// ImageMagick writes any size, but Debian's policy for it (/etc/ImageMagick-6/policy.xml, width and
// height "16KP") refuses to read an image wider or taller than 16,000 pixels: measured here, a BMP
// of 16,000x8 pixels read back and one of 16,001x8 did not. libvips offers no way to ask.
int bmp_largest_side() {
    return 16000;
}

// ImageMagick's 16-bit pixels and the encoded file in memory.
uint64_t bmp_encoder_bytes_per_pixel(int) {
    return 11;
}

}  // namespace

ImageFormat bmp_format() {
    return {.name = "bmp",
            .title = "BMP",
            .extensions = {".bmp"},
            .signature = is_bmp,
            .traits = bmp_traits,
            .read_header = read_bmp_header,
            .decoder_memory = bmp_decoder_memory,
            .loader = "VipsForeignLoadMagick",
            .load = load_bmp,
            .prepare = prepare_without_profile,
            .save = save_bmp,
            .save_to_memory = save_bmp_to_memory,
            .encoder_bytes_per_pixel = bmp_encoder_bytes_per_pixel,
            .largest_side = bmp_largest_side};
}

}  // namespace tolvane
