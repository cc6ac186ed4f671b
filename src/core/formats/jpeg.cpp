// JPEG: read and written. The decoder may reduce by 2, 4 or 8 while decoding.

#include "core/formats/byte_reading.h"
#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/output_file.h"
#include "core/formats/picture.h"
#include "core/formats/pixel_formats.h"
#include "core/formats/resolution.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include <algorithm>

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

bool is_jpeg(const Bytes& head) {
    return has(head, 0, "\xFF\xD8\xFF");
}

// The frame header's size and components, from which the coefficients a progressive decode keeps
// follow, and the orientation of an EXIF block before it.
void read_jpeg_header(const OpenedSource& file, SourceHeader& h) {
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
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            const Bytes f = file.read(at + 4, std::min<uint32_t>(length, 6 + 3 * 255));
            if (f.size() < 6)
                return;
            h.height = be16(f, 1);
            h.width = be16(f, 3);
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
            h.orientation = exif_orientation(file.reader(), at + 4);
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return;  // image data before any frame header: the decoder will say what is wrong
        at += 2 + length;
    }
}

// Baseline streams; progressive keeps every coefficient, 2 bytes each, until the last scan.
uint64_t jpeg_decoder_memory(const SourceHeader& h) {
    return h.progressive ? times(h.jpeg_coefficients, 2) : 0;
}

VImage load_jpeg(const OpenedSource& file, int shrink) {
    return VImage::jpegload_source(source_of(file), load_options()->set("shrink", shrink));
}

// Transparency and palettes flattened onto the background, everything else as 8-bit sRGB.
VImage prepare_for_jpeg(const Picture& picture, const Background& background) {
    const VImage& img = picture.image;
    return img.has_alpha() || picture.palette ? flatten_on(img, background()) : to_srgb8(img);
}

vips::VOption* jpeg_options(int quality) {
    return VImage::option()->set("Q", quality)->set("optimize_coding", true);
}

std::unique_ptr<Exiv2::Image> jpeg_metadata_reader(std::unique_ptr<Exiv2::BasicIo> io) {
    return std::make_unique<Exiv2::JpegImage>(handed_over(std::move(io)), false);
}

// Where the encoder cannot be told to write the colour profile alone (libvips 8.14), stripping is
// what keeps it from writing its own EXIF block, but it drops the colour profile too: only an
// image without one is written in a single pass; one with a profile has the block taken out of
// the written file. (Reading each output back to remove the block cost a tenth of the CPU time of
// 500 small photos fitted to 230x130.)
bool strips_whole(const VImage& image) {
    return image.get_typeof(VIPS_META_ICC_NAME) == 0;
}

vips::VOption* jpeg_save_options(const VImage& image, int quality) {
    if (encoders_keep_profile_alone())
        return profile_alone(jpeg_options(quality));
    if (strips_whole(image))
        return jpeg_options(quality)->set("strip", true);
    return jpeg_options(quality);
}

bool leaves_exif_block(const VImage& image) {
    return !encoders_keep_profile_alone() && !strips_whole(image);
}

void save_jpeg(const VImage& image, const OutputFile& file, int quality) {
    image.jpegsave_target(file.target, jpeg_save_options(image, quality));
    if (leaves_exif_block(image))
        remove_exif_block(file.path, jpeg_metadata_reader);
    if (const int dpi = chosen_dpi(image))
        set_jfif_density(file.path, dpi);
}

Bytes save_jpeg_to_memory(const VImage& image, int quality) {
    Bytes file = take_blob(image.jpegsave_buffer(jpeg_save_options(image, quality)));
    if (leaves_exif_block(image))
        remove_exif_block(file, jpeg_metadata_reader);
    if (const int dpi = chosen_dpi(image))
        set_jfif_density(file, dpi);
    return file;
}

// libjpeg's limit on either side, a little under 65,536 so that its arithmetic cannot overflow;
// the encoder refuses more.
int jpeg_largest_side() {
    return JPEG_MAX_DIMENSION;
}

// The coefficients kept for the second, optimising pass.
uint64_t jpeg_encoder_bytes_per_pixel(int quality) {
    return quality >= 90 ? 6 : 3;
}

}  // namespace

ImageFormat jpeg_format() {
    return {.name = "jpg",
            .title = "JPEG",
            .label = "JPG",
            .choice = 1,
            .extensions = {".jpg", ".jpeg"},
            .signature = is_jpeg,
            .read_header = read_jpeg_header,
            .decoder_memory = jpeg_decoder_memory,
            .loader = "VipsForeignLoadJpeg",
            .load = load_jpeg,
            .shrinks_on_load = true,
            .prepare = prepare_for_jpeg,
            .save = save_jpeg,
            .takes_quality = true,
            .save_to_memory = save_jpeg_to_memory,
            .encoder_bytes_per_pixel = jpeg_encoder_bytes_per_pixel,
            .largest_side = jpeg_largest_side,
            .metadata_reader = jpeg_metadata_reader};
}

}  // namespace tolvane
