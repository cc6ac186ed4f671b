// PNG: read and written. Palette and 1-bit grey images keep their pixels apart from true colour;
// a colour key (tRNS on grey or true colour) counts as opaque.

#include "core/formats/byte_reading.h"
#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/output_file.h"
#include "core/formats/picture.h"
#include "core/formats/pixel_formats.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

// Chunks are walked by their headers alone; a file with more chunks than this before its image
// data is not worth reading further.
constexpr int MAX_CHUNKS_BEFORE_DATA = 1000;

bool is_png(const Bytes& head) {
    return has(head, 0, "\x89PNG\r\n\x1a\n");
}

// Palette (colour type 3), bilevel (1-bit grey) and a colour key (tRNS before the image data on
// grey or true colour).
SourceTraits png_traits(const Bytes& head, const ReadAt& read) {
    SourceTraits traits;
    if (head.size() < 26 || !has(head, 12, "IHDR"))
        return traits;
    const unsigned bit_depth = head[24], colour_type = head[25];
    traits.palette = colour_type == 3;
    traits.bilevel = colour_type == 0 && bit_depth == 1;
    if (colour_type != 0 && colour_type != 2)
        return traits;
    // The chunks after IHDR, up to the image data: a tRNS among them keys one colour.
    uint64_t at = 8;
    for (int chunk = 0; chunk < MAX_CHUNKS_BEFORE_DATA; ++chunk) {
        const Bytes header = read(at, 8);
        if (header.size() < 8)
            break;
        if (has(header, 4, "tRNS")) {
            traits.keyed = true;
            break;
        }
        if (has(header, 4, "IDAT") || has(header, 4, "IEND"))
            break;
        at += 12 + uint64_t{be32(header, 0)};  // length, type, data, CRC
    }
    return traits;
}

void read_png_header(const OpenedSource& file, SourceHeader& h) {
    const Bytes ihdr = file.read(8, 25);
    if (ihdr.size() < 25 || !has(ihdr, 4, "IHDR"))
        return;
    h.width = be32(ihdr, 8);
    h.height = be32(ihdr, 12);
    const unsigned depth = ihdr[16], colour_type = ihdr[17];
    h.bytes_per_sample = depth == 16 ? 2 : 1;
    h.channels = colour_type == 0 ? 1 : colour_type == 4 ? 2 : colour_type == 2 ? 3 : 4;
    h.interlaced = ihdr[20] == 1;
    uint64_t at = 8 + 25;
    for (int step = 0; step < MAX_BLOCKS; ++step) {
        const Bytes c = file.read(at, 8);
        if (c.size() < 8 || has(c, 4, "IDAT") || has(c, 4, "IEND"))
            return;
        if (has(c, 4, "eXIf"))
            h.orientation = exif_orientation(file.reader(), at + 8);
        at += 12 + uint64_t(be32(c, 0));
    }
}

// The IEND chunk, whole, closes the file; data may follow it. libvips never reads past the last
// row, so a file cut in its last chunks decodes without a word.
bool png_reaches_end(const OpenedSource& file) {
    static const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    const uint64_t size = file.size();
    if (size >= iend.size() && file.read(size - iend.size(), iend.size()) == iend)
        return true;
    // Something follows the end, or the file was cut: walk the chunks to see which.
    for (uint64_t at = 8; at + 12 <= size;) {
        const Bytes header = file.read(at, 8);
        if (header.size() < 8)
            return false;
        if (has(header, 4, "IEND"))
            return true;
        at += 12 + uint64_t{be32(header, 0)};
    }
    return false;
}

// Plain PNG streams; an interlaced one is decoded whole before its first row leaves.
uint64_t png_decoder_memory(const SourceHeader& h) {
    if (!h.interlaced)
        return 0;
    return times(times(h.width, h.height),
                 times(uint64_t(h.channels), uint64_t(h.bytes_per_sample)));
}

VImage load_png(const OpenedSource& file, int) {
    return VImage::pngload_source(source_of(file), load_options());
}

// As decoded, but a palette becomes true colour with alpha and CMYK becomes sRGB.
VImage prepare_for_png(const Picture& picture, const Background&) {
    if (picture.palette)
        return to_srgba8(picture.image);
    if (picture.image.interpretation() == VIPS_INTERPRETATION_CMYK)
        return to_srgb8(picture.image);
    return picture.image;
}

// Every row filter, chosen row by row: at the highest compression alone the files were up to
// three times larger; this costs about five times the encoding time. No subset does better on
// every kind of picture: without Paeth, photos came out 5 % smaller and 5 % faster but
// screenshots and flat art 5.5 % larger; the subsets as small as all filters were no faster.
vips::VOption* png_options() {
    return VImage::option()->set("compression", 9)->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL);
}

// libvips 8.14 writes no EXIF block into a PNG; later versions do unless told otherwise.
void save_png(const VImage& image, const OutputFile& file, int) {
    image.pngsave_target(file.target, profile_alone(png_options()));
}

Bytes save_png_to_memory(const VImage& image, int) {
    return take_blob(image.pngsave_buffer(profile_alone(png_options())));
}

std::unique_ptr<Exiv2::Image> png_metadata_reader(std::unique_ptr<Exiv2::BasicIo> io) {
    return std::make_unique<Exiv2::PngImage>(handed_over(std::move(io)), false);
}

}  // namespace

ImageFormat png_format() {
    return {.name = "png",
            .title = "PNG",
            .label = "PNG",
            .choice = 3,
            .extensions = {".png"},
            .signature = is_png,
            .traits = png_traits,
            .read_header = read_png_header,
            .decoder_memory = png_decoder_memory,
            .reaches_end = png_reaches_end,
            .loader = "VipsForeignLoadPng",
            .load = load_png,
            .prepare = prepare_for_png,
            .save = save_png,
            .save_to_memory = save_png_to_memory,
            .file_bytes_per_pixel = 4,
            // No side limit below libvips' bound: 10,000,000x1 pixels were written and read back
            // here, past libpng's default limit of 1,000,000.
            .metadata_reader = png_metadata_reader};
}

}  // namespace tolvane
