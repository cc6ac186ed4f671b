#include "image_source.h"

#include "core/source_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

bool starts_with(const std::vector<unsigned char>& bytes, std::string_view prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

struct Tiff {
    const SourceFile& file;
    bool little;

    uint32_t u16(const std::vector<unsigned char>& b, size_t at) const {
        return little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1];
    }
    uint32_t u32(const std::vector<unsigned char>& b, size_t at) const {
        return little ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                            uint32_t(b[at + 3]) << 24
                      : uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                            uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
    }
};

// Reads the photometric interpretation and bit depth of the first image of a classic TIFF. A
// header that cannot be read leaves the flags off; the decoder then reports the damage.
void read_tiff_traits(const SourceFile& file, const std::vector<unsigned char>& head,
                      SourceInfo& info) {
    const Tiff tiff{file, head[0] == 'I'};
    if (head.size() < 8)
        return;
    const uint32_t ifd = tiff.u32(head, 4);
    const auto count_bytes = file.read(ifd, 2);
    if (count_bytes.size() < 2)
        return;
    const uint32_t count = tiff.u16(count_bytes, 0);
    const auto entries = file.read(ifd + 2, size_t{count} * 12);
    std::optional<uint32_t> photometric, bits, samples;
    for (size_t at = 0; at + 12 <= entries.size(); at += 12) {
        const uint32_t tag = tiff.u16(entries, at);
        const uint32_t n = tiff.u32(entries, at + 4);
        if (n != 1)
            continue;  // a single short value sits in the entry itself
        const uint32_t value = tiff.u16(entries, at + 8);
        if (tag == 262)
            photometric = value;
        if (tag == 258)
            bits = value;
        if (tag == 277)
            samples = value;
    }
    info.palette = photometric == 3u;
    info.bilevel =
        (photometric == 0u || photometric == 1u) && bits == 1u && samples.value_or(1) == 1;
}

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// BMP goes through the ImageMagick bridge, which decodes the whole file anyway. It is handed the
// bytes rather than the name, because ImageMagick reads meaning into names ("x[0].bmp", "bmp:x"):
// one buffer of the file's size, read once and handed over without a copy. Not a mapping of the
// file: a file cut short while mapped would kill the process.
vips::VImage open_bmp(const SourceFile& file) {
    const size_t size = static_cast<size_t>(file.size());
    auto* data = static_cast<unsigned char*>(g_try_malloc(std::max<size_t>(size, 1)));
    if (data == nullptr)
        throw std::runtime_error("not enough memory to read the file");
    size_t got = 0;
    try {
        while (got < size) {
            const auto chunk = file.read(got, std::min<size_t>(size - got, 1 << 20));
            if (chunk.empty())
                break;
            std::memcpy(data + got, chunk.data(), chunk.size());
            got += chunk.size();
        }
    } catch (...) {
        g_free(data);
        throw;
    }
    VipsBlob* blob = vips_blob_new(
        [](void* area, void*) {
            g_free(area);
            return 0;
        },
        data, got);
    try {
        vips::VImage img = vips::VImage::magickload_buffer(blob, load_options());
        vips_area_unref(VIPS_AREA(blob));
        return img;
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

}  // namespace

SourceInfo identify_source(const std::string& path) {
    return identify_source(SourceFile(path));
}

SourceInfo identify_source(const SourceFile& file) {
    const auto head = file.read(0, 32);
    SourceInfo info;
    if (starts_with(head, "\x89PNG\r\n\x1a\n")) {
        info.format = SourceFormat::png;
        if (head.size() >= 26 && starts_with(head, "IHDR", 12)) {
            const unsigned bit_depth = head[24], colour_type = head[25];
            info.palette = colour_type == 3;
            info.bilevel = colour_type == 0 && bit_depth == 1;
        }
    } else if (starts_with(head, "\xFF\xD8\xFF")) {
        info.format = SourceFormat::jpeg;
    } else if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) {
        info.format = SourceFormat::gif;
        info.palette = true;
    } else if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8)) {
        info.format = SourceFormat::webp;
    } else if (starts_with(head, std::string_view("II*\0", 4)) ||
               starts_with(head, std::string_view("MM\0*", 4))) {
        info.format = SourceFormat::tiff;
        read_tiff_traits(file, head, info);
    } else if (starts_with(head, std::string_view("II+\0", 4)) ||
               starts_with(head, std::string_view("MM\0+", 4))) {
        info.format = SourceFormat::tiff;  // BigTIFF: traits are not read, plain filtering applies
    } else if (starts_with(head, "BM")) {
        info.format = SourceFormat::bmp;
        if (head.size() >= 30) {
            const uint32_t header_size =
                head[14] | head[15] << 8 | head[16] << 16 | uint32_t(head[17]) << 24;
            const unsigned bit_count =
                header_size == 12 ? (head[24] | head[25] << 8) : (head[28] | head[29] << 8);
            info.palette = bit_count > 1 && bit_count <= 8;
            info.bilevel = bit_count == 1;
        }
    } else {
        throw std::runtime_error(head.empty() ? "empty file"
                                              : "not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    }
    return info;
}

vips::VImage open_source(const SourceFile& file, const SourceInfo& info, int jpeg_shrink) {
    if (info.format == SourceFormat::bmp)
        return open_bmp(file);
    // The library reads from a duplicate of the descriptor, which shares its position; a second
    // opening (to reduce while decoding) starts again from the top.
    ::lseek(file.descriptor(), 0, SEEK_SET);
    const vips::VSource source = vips::VSource::new_from_descriptor(file.descriptor());
    switch (info.format) {
        case SourceFormat::png:
            return vips::VImage::pngload_source(source, load_options());
        case SourceFormat::jpeg:
            return vips::VImage::jpegload_source(source,
                                                 load_options()->set("shrink", jpeg_shrink));
        case SourceFormat::gif:
            return vips::VImage::gifload_source(source, load_options());
        case SourceFormat::webp:
            return vips::VImage::webpload_source(source, load_options());
        case SourceFormat::tiff:
            return vips::VImage::tiffload_source(source, load_options());
        case SourceFormat::bmp:
            break;
    }
    throw std::logic_error("unknown source format");
}

}  // namespace tolvane
