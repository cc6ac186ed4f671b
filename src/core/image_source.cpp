#include "image_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

class File {
  public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw std::runtime_error(std::strerror(errno));
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Up to n bytes from offset; fewer at the end of the file.
    std::vector<unsigned char> read(uint64_t offset, size_t n) const {
        std::vector<unsigned char> bytes(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r =
                ::pread(fd_, bytes.data() + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                throw std::runtime_error(std::strerror(errno));
            if (r == 0)
                break;
            got += static_cast<size_t>(r);
        }
        bytes.resize(got);
        return bytes;
    }

  private:
    int fd_;
};

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// BMP goes through the ImageMagick bridge, which decodes the whole file anyway. It is handed the
// bytes rather than the name, because ImageMagick reads meaning into names ("x[0].bmp", "bmp:x").
vips::VImage open_bmp(const std::string& path) {
    const File file(path);
    std::vector<unsigned char> bytes;
    for (uint64_t offset = 0;;) {
        auto chunk = file.read(offset, 1 << 20);
        if (chunk.empty())
            break;
        offset += chunk.size();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    VipsBlob* blob = vips_blob_copy(bytes.data(), bytes.size());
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
    const File file(path);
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

vips::VImage open_source(const std::string& path, const SourceInfo& info, int shrink) {
    vips::VImage img = info.format->load(path, info.format->shrinks_on_load ? shrink : 1);
    if (info.keyed && img.has_alpha())
        img = img.extract_band(0, vips::VImage::option()->set("n", img.bands() - 1));
    return img;
}

vips::VImage load_png(const std::string& path, int) {
    return vips::VImage::pngload(path.c_str(), load_options());
}

vips::VImage load_jpeg(const std::string& path, int shrink) {
    return vips::VImage::jpegload(path.c_str(), load_options()->set("shrink", shrink));
}

vips::VImage load_gif(const std::string& path, int) {
    return vips::VImage::gifload(path.c_str(), load_options());
}

vips::VImage load_webp(const std::string& path, int) {
    return vips::VImage::webpload(path.c_str(), load_options());
}

vips::VImage load_tiff(const std::string& path, int) {
    return vips::VImage::tiffload(path.c_str(), load_options());
}

vips::VImage load_bmp(const std::string& path, int) {
    return open_bmp(path);
}

}  // namespace tolvane
