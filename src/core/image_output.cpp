#include "image_output.h"

#include "core/pixel_formats.h"
#include "core/vips_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

using vips::VImage;
using Saver = std::function<void(const VImage&, const std::string&)>;

std::runtime_error system_error(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

void write_all(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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

void flush_to_disk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The encoder writes a temporary file beside the output, which is renamed over the output once
// complete, so a reader never sees half a file and a replaced source stays whole until then.
void save_atomically(const VImage& img, const Saver& save, const std::filesystem::path& path,
                     const StopSignal* stop) {
    std::string temp = (path.parent_path() / ".tolvane-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw system_error("cannot create a file in " + path.parent_path().string(), errno);
    ::close(fd);
    try {
        save(img, temp);
        // A stop kills the pipeline, but where libvips meets the kill inside one of its caches it
        // only warns and fills the tile with black: what was encoded then cannot be trusted.
        if (stop && stop->raised())
            throw std::runtime_error("stopped");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    ::chmod(temp.c_str(), 0666 & ~process_umask());
    std::error_code ec;
    // Replacing a file: make sure the new content is on disk before the old one goes.
    if (std::filesystem::exists(path, ec))
        flush_to_disk(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw system_error("cannot write " + path.filename().string(), error);
    }
}

std::string no_format_message(const std::string& extension) {
    if (extension.empty())
        return "cannot choose an output format: the name has no extension";
    return "cannot choose an output format for the extension \"" + extension + "\"";
}

}  // namespace

void write_output(const Picture& picture, const std::string& extension, int quality,
                  const std::function<Rgb()>& background, const std::filesystem::path& path,
                  const StopSignal* stop) {
    VImage img = picture.image;
    Saver save;
    if (extension == ".jpg") {
        img = img.has_alpha() || picture.palette ? flatten_on(img, background()) : to_srgb8(img);
        save = [quality](const VImage& out, const std::string& file) {
            out.jpegsave(file.c_str(),
                         VImage::option()->set("Q", quality)->set("optimize_coding", true));
        };
    } else if (extension == ".webp") {
        img = picture.palette ? to_srgba8(img) : to_srgb8(img);
        save = [quality](const VImage& out, const std::string& file) {
            // Alpha at 99 keeps 248 of its 256 levels, with no visible step, and encodes about
            // four times faster at effort 6 than exact alpha.
            out.webpsave(file.c_str(), VImage::option()
                                           ->set("Q", quality)
                                           ->set("lossless", false)
                                           ->set("effort", 6)
                                           ->set("alpha_q", 99));
        };
    } else if (extension == ".png") {
        if (picture.palette) {
            img = to_srgba8(img);
        } else if (img.interpretation() == VIPS_INTERPRETATION_CMYK) {
            img = to_srgb8(img);
        }
        save = [](const VImage& out, const std::string& file) {
            out.pngsave(file.c_str(), VImage::option()->set("compression", 9));
        };
    } else if (extension == ".tiff") {
        save = [](const VImage& out, const std::string& file) { out.tiffsave(file.c_str()); };
    } else if (extension == ".gif") {
        img = to_srgb_without_profile(img);
        save = [](const VImage& out, const std::string& file) { out.gifsave(file.c_str()); };
    } else if (extension == ".bmp") {
        img = to_srgb_without_profile(img);
        // Encoded in memory and written by us: ImageMagick reads meaning into file names.
        save = [](const VImage& out, const std::string& file) {
            VipsBlob* blob = out.magicksave_buffer(VImage::option()->set("format", "bmp"));
            size_t size = 0;
            const void* data = vips_blob_get(blob, &size);
            try {
                write_all(file, data, size);
            } catch (...) {
                vips_area_unref(VIPS_AREA(blob));
                throw;
            }
            vips_area_unref(VIPS_AREA(blob));
        };
    } else {
        throw std::runtime_error(no_format_message(extension));
    }
    save_atomically(keep_only_colour_profile(img), save, path, stop);
}

}  // namespace tolvane
