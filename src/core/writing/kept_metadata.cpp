#include "kept_metadata.h"

#include "core/failure.h"
#include "core/formats/exif_block.h"
#include "core/formats/metadata_rewrite.h"
#include "core/writing/metadata_copy.h"
#include "core/writing/sparse_file_copy.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_set>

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

// Location goes by rule, not by a list of known fields: any name that speaks of a place, in any
// schema, including those of drones and editors no list foresees.
bool speaks_of_place(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // "location" covers sublocation and shotLocation.
    constexpr std::array<std::string_view, 9> words = {"gps",      "latitude", "longitude",
                                                       "altitude", "location", "city",
                                                       "state",    "country",  "coverage"};
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

bool tells_location(const Exiv2::Exifdatum& datum) {
    // In the standard directories a name such as SubjectLocation is a point of the frame; the
    // rule applies to maker notes, whose tags say nothing else of the kind.
    return datum.groupName() == "GPSInfo" || datum.key() == "Exif.Image.GPSTag" ||
           (Exiv2::ExifTags::isMakerGroup(datum.groupName()) && speaks_of_place(datum.tagName()));
}

bool tells_location(const Exiv2::Xmpdatum& datum) {
    // The property's path, with the names of the structures it lies in.
    return speaks_of_place(datum.tagName());
}

bool tells_location(const Exiv2::Iptcdatum& datum) {
    return speaks_of_place(datum.tagName());
}

// A container rebuilt from what it keeps: erasing from it one by one costs a move of the rest
// each time.
template <typename Data, typename Keep>
Data kept_only(const Data& data, Keep keep) {
    Data kept;
    for (const auto& datum : data) {
        if (keep(datum))
            kept.add(datum);
    }
    return kept;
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
    std::unordered_set<std::string> replaced;
    for (const auto& datum : source)
        replaced.insert(datum.key());
    target = kept_only(target, [&](const auto& datum) { return !replaced.count(datum.key()); });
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

KeptMetadata::KeptMetadata(const OpenedSource& file, const ImageFormat& format,
                           bool without_location, int dpi)
    : data_(std::make_unique<Data>()) {
    start_exiv2_once();
    if (!metadata_library_knows(format))
        return;
    const MetadataCopy copy = metadata_copy(file, format);
    try {
        // The format's own reader, on the blocks measured; a TIFF's read through the descriptor
        // the pixels come from, so that a file swapped meanwhile cannot lend its data, and never
        // mapped, so that one cut short cannot fault the process.
        std::unique_ptr<SparseFileCopy> tiff;
        std::unique_ptr<Exiv2::BasicIo> io;
        if (copy.whole_file) {
            tiff = std::make_unique<SparseFileCopy>(file, copy.blocks, copy.cleared);
            io = std::make_unique<Exiv2::MemIo>(tiff->data(), static_cast<long>(tiff->size()));
        } else {
            io = std::make_unique<Exiv2::MemIo>(
                reinterpret_cast<const Exiv2::byte*>(copy.bytes.data()),
                static_cast<long>(copy.bytes.size()));
        }
        const auto image = metadata_image(format, std::move(io));
        image->readMetadata();
        data_->exif = image->exifData();
        data_->xmp = image->xmpData();
        data_->iptc = image->iptcData();
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_read_metadata, e.what());
    }
    data_->exif = kept_only(data_->exif, [&](const Exiv2::Exifdatum& d) {
        return !describes_source_pixels(d) && !(without_location && tells_location(d));
    });
    if (without_location) {
        data_->xmp =
            kept_only(data_->xmp, [](const Exiv2::Xmpdatum& d) { return !tells_location(d); });
        data_->iptc =
            kept_only(data_->iptc, [](const Exiv2::Iptcdatum& d) { return !tells_location(d); });
    }
    update_if_present(data_->exif, "Exif.Image.Orientation", uint16_t(1));
    update_if_present(data_->xmp, "Xmp.tiff.Orientation", std::string("1"));
    if (dpi > 0) {
        const Exiv2::URational per_inch(uint32_t(dpi), 1);
        update_if_present(data_->exif, "Exif.Image.XResolution", per_inch);
        update_if_present(data_->exif, "Exif.Image.YResolution", per_inch);
        update_if_present(data_->exif, "Exif.Image.ResolutionUnit", uint16_t(2));  // inches
        update_if_present(data_->xmp, "Xmp.tiff.XResolution", std::to_string(dpi) + "/1");
        update_if_present(data_->xmp, "Xmp.tiff.YResolution", std::to_string(dpi) + "/1");
        update_if_present(data_->xmp, "Xmp.tiff.ResolutionUnit", std::string("2"));
    }
}

KeptMetadata::~KeptMetadata() = default;

namespace {

// The kept metadata, its stated sizes made the output's, merged into the file that `rewrite` hands
// the edit to; nothing when the format can hold none of it.
template <typename Rewrite>
void merge_metadata(KeptMetadata::Data data, int width, int height, Rewrite rewrite) {
    // Sizes that are stated must be the output's.
    update_if_present(data.exif, "Exif.Photo.PixelXDimension", uint32_t(width));
    update_if_present(data.exif, "Exif.Photo.PixelYDimension", uint32_t(height));
    update_if_present(data.xmp, "Xmp.exif.PixelXDimension", std::to_string(width));
    update_if_present(data.xmp, "Xmp.exif.PixelYDimension", std::to_string(height));
    update_if_present(data.xmp, "Xmp.tiff.ImageWidth", std::to_string(width));
    update_if_present(data.xmp, "Xmp.tiff.ImageLength", std::to_string(height));
    try {
        // Exiv2 0.27 knows neither AVIF nor JPEG XL: those get none.
        rewrite([&](Exiv2::Image& image) {
            const int type = image.imageType();
            const bool exif = writable(type, Exiv2::mdExif) && !data.exif.empty();
            const bool xmp = writable(type, Exiv2::mdXmp) && !data.xmp.empty();
            const bool iptc = writable(type, Exiv2::mdIptc) && !data.iptc.empty();
            if (exif)
                merge_into(image.exifData(), data.exif);
            if (xmp)
                merge_into(image.xmpData(), data.xmp);
            if (iptc)
                merge_into(image.iptcData(), data.iptc);
            return exif || xmp || iptc;
        });
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_write_metadata, e.what());
    }
}

}  // namespace

void KeptMetadata::write_to(const std::string& path, const ImageFormat& format, int width,
                            int height) const {
    merge_metadata(*data_, width, height,
                   [&](const auto& edit) { rewrite_metadata(path, format.metadata_reader, edit); });
}

void KeptMetadata::write_to(Bytes& file, const ImageFormat& format, int width, int height) const {
    merge_metadata(*data_, width, height,
                   [&](const auto& edit) { edit_metadata(file, format.metadata_reader, edit); });
}

}  // namespace tolvane
