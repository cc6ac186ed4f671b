#include "exif_block.h"

#include "core/failure.h"
#include "core/formats/byte_reading.h"
#include "core/formats/tiff_directory.h"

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

void start_exiv2_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

Bytes whole_file(Exiv2::BasicIo& io) {
    if (io.open() != 0)
        throw std::runtime_error("cannot read back the rewritten file");
    const Exiv2::byte* data = io.mmap();
    const Bytes bytes(data, data + io.size());
    io.munmap();
    io.close();
    return bytes;
}

namespace {

// Clears the EXIF block of the image that `open` gives the metadata library, then hands its data
// to `rewritten`; nothing when it holds none.
template <typename Open, typename Rewritten>
void clear_exif(Open open, Rewritten rewritten) {
    start_exiv2_once();
    try {
        const auto image = open();
        image->readMetadata();
        if (image->exifData().empty())
            return;
        image->clearExifData();
        image->writeMetadata();
        rewritten(image->io());
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_remove_exif, e.what());
    }
}

}  // namespace

void remove_exif_block(const std::string& path) {
    clear_exif([&] { return Exiv2::ImageFactory::open(path); }, [](Exiv2::BasicIo&) {});
}

void remove_exif_block(Bytes& file) {
    clear_exif(
        [&] { return Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size())); },
        [&](Exiv2::BasicIo& io) { file = whole_file(io); });
}

}  // namespace tolvane
