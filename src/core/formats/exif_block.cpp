#include "exif_block.h"

#include "core/formats/byte_reading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/tiff_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <stdexcept>
#include <string_view>

namespace tolvane {

int valid_orientation(uint64_t value) {
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

int exif_orientation(const ReadAt& read, uint64_t at) {
    if (bytes::has(read(at, 6), 0, std::string_view("Exif\0\0", 6)))
        at += 6;
    return valid_orientation(TiffDirectory(read, at).first_number(274).value_or(1));
}

namespace {

Bytes read_head(const std::string& path) {
    Bytes head(4);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, head.data(), head.size());
    if (fd >= 0)
        ::close(fd);
    head.resize(n < 0 ? 0 : size_t(n));
    return head;
}

}  // namespace

void start_exiv2_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

void remove_exif_block(const std::string& path) {
    start_exiv2_once();
    try {
        // Our own output, JPEG or WebP: its first bytes tell which.
        const Bytes head = read_head(path);
        const std::string_view format = bytes::has(head, 0, "RIFF") ? "webp" : "jpg";
        rewrite_metadata(path, format, [](Exiv2::Image& image) {
            if (image.exifData().empty())
                return false;
            image.clearExifData();
            return true;
        });
    } catch (const Exiv2::AnyError& e) {
        throw std::runtime_error(std::string("cannot remove the encoder's EXIF block: ") +
                                 e.what());
    }
}

}  // namespace tolvane
