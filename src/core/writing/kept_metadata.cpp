#include "kept_metadata.h"

#include "core/failure.h"
#include "core/formats/exif_block.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include <mutex>
#include <stdexcept>

namespace tolvane {
namespace {

// Tags that describe how the source's own pixels are stored; the output has its own, or none.
constexpr std::array<std::string_view, 30> kLayoutTags = {"ImageWidth",
                                                          "ImageLength",
                                                          "BitsPerSample",
                                                          "Compression",
                                                          "PhotometricInterpretation",
                                                          "FillOrder",
                                                          "StripOffsets",
                                                          "SamplesPerPixel",
                                                          "RowsPerStrip",
                                                          "StripByteCounts",
                                                          "PlanarConfiguration",
                                                          "Predictor",
                                                          "TileWidth",
                                                          "TileLength",
                                                          "TileOffsets",
                                                          "TileByteCounts",
                                                          "ExtraSamples",
                                                          "SampleFormat",
                                                          "JPEGTables",
                                                          "InterColorProfile",
                                                          "NewSubfileType",
                                                          "SubfileType",
                                                          "SubIFDs",
                                                          "JPEGInterchangeFormat",
                                                          "JPEGInterchangeFormatLength",
                                                          "YCbCrSubSampling",
                                                          "XMLPacket",
                                                          "IPTCNAA",
                                                          "ImageResources",
                                                          "ExifTag"};

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Thumbnails and other images of the source, and the layout of its pixels, do not travel.
bool describes_source_pixels(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    if (group == "Thumbnail" || starts_with(group, "Sub") ||
        (starts_with(group, "Image") && group != "Image"))
        return true;
    return group == "Image" &&
           std::find(kLayoutTags.begin(), kLayoutTags.end(), datum.tagName()) != kLayoutTags.end();
}

bool tells_location(const Exiv2::Exifdatum& datum) {
    return datum.groupName() == "GPSInfo" || datum.key() == "Exif.Image.GPSTag";
}

bool tells_location(const Exiv2::Xmpdatum& datum) {
    // exif:GPS*, the place of the photoshop and IPTC Core schemas, and the IPTC Extension's
    // LocationCreated and LocationShown.
    constexpr std::array<std::string_view, 7> prefixes = {
        "Xmp.exif.GPS",      "Xmp.photoshop.City",   "Xmp.photoshop.State", "Xmp.photoshop.Country",
        "Xmp.iptc.Location", "Xmp.iptc.CountryCode", "Xmp.iptcExt.Location"};
    const std::string key = datum.key();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return starts_with(key, prefix); });
}

bool tells_location(const Exiv2::Iptcdatum& datum) {
    constexpr std::array<std::string_view, 7> places = {
        "City",        "SubLocation",  "ProvinceState", "CountryCode",
        "CountryName", "LocationCode", "LocationName"};
    return datum.groupName() == "Application2" &&
           std::find(places.begin(), places.end(), datum.tagName()) != places.end();
}

template <typename Data, typename Drop>
void drop_if(Data& data, Drop drop) {
    for (auto it = data.begin(); it != data.end();)
        it = drop(*it) ? data.erase(it) : std::next(it);
}

Exiv2::ExifKey key_in(const Exiv2::ExifData&, const std::string& key) {
    return Exiv2::ExifKey(key);
}
Exiv2::XmpKey key_in(const Exiv2::XmpData&, const std::string& key) {
    return Exiv2::XmpKey(key);
}

// Sets a field the source has, leaving out one it does not.
template <typename Data, typename Value>
void update_if_present(Data& data, const std::string& key, const Value& value) {
    const auto it = data.findKey(key_in(data, key));
    if (it != data.end())
        *it = value;
}

// The source's fields replace those of the same name in the output (all of a repeated one);
// the output's others, such as its colour profile in TIFF, stay.
template <typename Data>
void merge_into(Data& target, const Data& source) {
    drop_if(target, [&](const auto& datum) {
        return std::any_of(source.begin(), source.end(),
                           [&](const auto& kept) { return kept.key() == datum.key(); });
    });
    for (const auto& datum : source)
        target.add(datum);
}

bool writable(int type, Exiv2::MetadataId kind) {
    return (Exiv2::ImageFactory::checkMode(type, kind) & Exiv2::amWrite) != 0;
}

}  // namespace

struct KeptMetadata::Data {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

KeptMetadata::KeptMetadata(const OpenedSource& file, bool without_location)
    : data_(std::make_unique<Data>()) {
    start_exiv2_once();
    // The descriptor the pixels come from, so that a file swapped meanwhile cannot lend its data.
    const std::string path = "/proc/self/fd/" + std::to_string(file.descriptor());
    try {
        if (Exiv2::ImageFactory::getType(path) == Exiv2::ImageType::none)
            return;
        const auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        data_->exif = image->exifData();
        data_->xmp = image->xmpData();
        data_->iptc = image->iptcData();
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_read_metadata, e.what());
    }
    drop_if(data_->exif, [](const Exiv2::Exifdatum& d) { return describes_source_pixels(d); });
    update_if_present(data_->exif, "Exif.Image.Orientation", uint16_t(1));
    update_if_present(data_->xmp, "Xmp.tiff.Orientation", std::string("1"));
    if (without_location) {
        drop_if(data_->exif, [](const Exiv2::Exifdatum& d) { return tells_location(d); });
        drop_if(data_->xmp, [](const Exiv2::Xmpdatum& d) { return tells_location(d); });
        drop_if(data_->iptc, [](const Exiv2::Iptcdatum& d) { return tells_location(d); });
    }
}

KeptMetadata::~KeptMetadata() = default;

namespace {

// The kept metadata merged into the file the metadata library opens from `type` and `open`, then
// its data handed to `rewritten`; nothing when the format can hold none of it.
template <typename Type, typename Open, typename Rewritten>
void merge_metadata(KeptMetadata::Data data, int width, int height, Type type_of, Open open,
                    Rewritten rewritten) {
    // Sizes that are stated must be the output's.
    update_if_present(data.exif, "Exif.Photo.PixelXDimension", uint32_t(width));
    update_if_present(data.exif, "Exif.Photo.PixelYDimension", uint32_t(height));
    update_if_present(data.xmp, "Xmp.exif.PixelXDimension", std::to_string(width));
    update_if_present(data.xmp, "Xmp.exif.PixelYDimension", std::to_string(height));
    update_if_present(data.xmp, "Xmp.tiff.ImageWidth", std::to_string(width));
    update_if_present(data.xmp, "Xmp.tiff.ImageLength", std::to_string(height));
    try {
        // Exiv2 0.27 knows neither AVIF nor JPEG XL: those get none.
        if (type_of() == Exiv2::ImageType::none)
            return;
        const auto image = open();
        const int type = image->imageType();
        const bool exif = writable(type, Exiv2::mdExif) && !data.exif.empty();
        const bool xmp = writable(type, Exiv2::mdXmp) && !data.xmp.empty();
        const bool iptc = writable(type, Exiv2::mdIptc) && !data.iptc.empty();
        if (!exif && !xmp && !iptc)
            return;
        image->readMetadata();
        if (exif)
            merge_into(image->exifData(), data.exif);
        if (xmp)
            merge_into(image->xmpData(), data.xmp);
        if (iptc)
            merge_into(image->iptcData(), data.iptc);
        image->writeMetadata();
        rewritten(image->io());
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_write_metadata, e.what());
    }
}

}  // namespace

void KeptMetadata::write_to(const std::string& path, int width, int height) const {
    merge_metadata(
        *data_, width, height, [&] { return Exiv2::ImageFactory::getType(path); },
        [&] { return Exiv2::ImageFactory::open(path); }, [](Exiv2::BasicIo&) {});
}

void KeptMetadata::write_to(Bytes& file, int width, int height) const {
    const auto size = static_cast<long>(file.size());
    merge_metadata(
        *data_, width, height, [&] { return Exiv2::ImageFactory::getType(file.data(), size); },
        [&] { return Exiv2::ImageFactory::open(file.data(), size); },
        [&](Exiv2::BasicIo& io) { file = whole_file(io); });
}

}  // namespace tolvane
