#include "image_source.h"

#include "core/source_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// The library reads from its own duplicate of the descriptor, which shares the position; every
// opening (a second one reduces while decoding) starts again from the top.
vips::VSource source_of(const SourceFile& file) {
    ::lseek(file.descriptor(), 0, SEEK_SET);
    return vips::VSource::new_from_descriptor(file.descriptor());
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
            const Bytes chunk = file.read(got, std::min<size_t>(size - got, 1 << 20));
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
    const Bytes head = file.read(0, 32);
    SourceInfo info;
    info.format = format_of_content(head);
    if (!info.format) {
        throw std::runtime_error(head.empty() ? "empty file"
                                              : "not a " + format_titles() + " image");
    }
    if (info.format->traits) {
        const ReadAt read = [&file](uint64_t offset, size_t n) { return file.read(offset, n); };
        static_cast<SourceTraits&>(info) = info.format->traits(head, read);
    }
    return info;
}

vips::VImage open_source(const SourceFile& file, const SourceInfo& info, int shrink) {
    vips::VImage img = info.format->load(file, info.format->shrinks_on_load ? shrink : 1);
    if (info.keyed && img.has_alpha())
        img = img.extract_band(0, vips::VImage::option()->set("n", img.bands() - 1));
    return img;
}

vips::VImage open_source(const std::string& path, const SourceInfo& info, int shrink) {
    // The library keeps its own duplicate of the descriptor: the file may close here.
    return open_source(SourceFile(path), info, shrink);
}

vips::VImage load_png(const SourceFile& file, int) {
    return vips::VImage::pngload_source(source_of(file), load_options());
}

vips::VImage load_jpeg(const SourceFile& file, int shrink) {
    return vips::VImage::jpegload_source(source_of(file), load_options()->set("shrink", shrink));
}

vips::VImage load_gif(const SourceFile& file, int) {
    return vips::VImage::gifload_source(source_of(file), load_options());
}

vips::VImage load_webp(const SourceFile& file, int) {
    return vips::VImage::webpload_source(source_of(file), load_options());
}

vips::VImage load_tiff(const SourceFile& file, int) {
    return vips::VImage::tiffload_source(source_of(file), load_options());
}

vips::VImage load_bmp(const SourceFile& file, int) {
    return open_bmp(file);
}

}  // namespace tolvane
