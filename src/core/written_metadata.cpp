#include "written_metadata.h"

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <stdexcept>

namespace tolvane {
namespace {

// Exiv2 sets up its XMP toolkit on first use unless told before; lanes may reach it at once.
void start_exiv2_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

}  // namespace

void remove_exif_block(const std::string& path) {
    start_exiv2_once();
    try {
        const auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        if (image->exifData().empty())
            return;
        image->clearExifData();
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        throw std::runtime_error(std::string("cannot remove the encoder's EXIF block: ") +
                                 e.what());
    }
}

}  // namespace tolvane
