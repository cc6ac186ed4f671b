#include "format_writers.h"

#include "core/pixel_formats.h"
#include "core/written_metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvane::writers {
namespace {

using vips::VImage;

std::runtime_error system_error(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

void write_all(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw system_error("cannot write", errno);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw system_error("cannot write", error);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        throw system_error("cannot write", errno);
}

}  // namespace

VImage prepare_for_jpeg(const Picture& picture, const Background& background) {
    const VImage& img = picture.image;
    return img.has_alpha() || picture.palette ? flatten_on(img, background()) : to_srgb8(img);
}

VImage prepare_for_webp(const Picture& picture, const Background&) {
    return picture.palette ? to_srgba8(picture.image) : to_srgb8(picture.image);
}

VImage prepare_for_png(const Picture& picture, const Background&) {
    if (picture.palette)
        return to_srgba8(picture.image);
    if (picture.image.interpretation() == VIPS_INTERPRETATION_CMYK)
        return to_srgb8(picture.image);
    return picture.image;
}

VImage prepare_as_is(const Picture& picture, const Background&) {
    return picture.image;
}

VImage prepare_without_profile(const Picture& picture, const Background&) {
    return to_srgb_without_profile(picture.image);
}

void save_jpeg(const VImage& image, const std::string& path, int quality) {
    image.jpegsave(path.c_str(), VImage::option()->set("Q", quality)->set("optimize_coding", true));
    remove_exif_block(path);
}

void save_webp(const VImage& image, const std::string& path, int quality) {
    // Alpha at 99 keeps 248 of its 256 levels, with no visible step, and encodes about four
    // times faster at effort 6 than exact alpha.
    image.webpsave(path.c_str(), VImage::option()
                                     ->set("Q", quality)
                                     ->set("lossless", false)
                                     ->set("effort", 6)
                                     ->set("alpha_q", 99));
    remove_exif_block(path);
}

void save_png(const VImage& image, const std::string& path, int) {
    // Every row filter, chosen row by row: at the highest compression alone the files were up to
    // three times larger; this costs about five times the encoding time.
    image.pngsave(
        path.c_str(),
        VImage::option()->set("compression", 9)->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL));
}

void save_tiff(const VImage& image, const std::string& path, int) {
    image.tiffsave(path.c_str());
}

void save_gif(const VImage& image, const std::string& path, int) {
    image.gifsave(path.c_str());
}

void save_avif(const VImage& image, const std::string& path, int quality) {
    // Eight bits, as every source here has at most: the default of twelve makes larger files
    // from the same pixels.
    image.heifsave(path.c_str(), VImage::option()
                                     ->set("Q", quality)
                                     ->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)
                                     ->set("bitdepth", 8)
                                     ->set("effort", AVIF_EFFORT));
}

void save_jxl(const VImage& image, const std::string& path, int quality) {
    image.jxlsave(path.c_str(), VImage::option()->set("Q", quality)->set("effort", JXL_EFFORT));
}

void save_bmp(const VImage& image, const std::string& path, int) {
    // Encoded in memory and written by us: ImageMagick reads meaning into file names.
    VipsBlob* blob = image.magicksave_buffer(VImage::option()->set("format", "bmp"));
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    try {
        write_all(path, data, size);
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
    vips_area_unref(VIPS_AREA(blob));
}

}  // namespace tolvane::writers
