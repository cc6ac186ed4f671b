#pragma once

// A photo as a camera and an editor leave it: EXIF turned sideways (orientation 6) with GPS, XMP
// and IPTC each with a place, and a colour profile; and what of that a written file still holds.
#include <exiv2/exiv2.hpp>
#include <vips/vips8>

#include <string>

namespace tolvane::testing {

// The fields of the sample that the tests look for, by kind.
struct MetadataSeen {
    bool exif = false;           // Exif.Image.Make
    bool exif_gps = false;       // Exif.GPSInfo.GPSLatitude
    long orientation = 0;        // Exif.Image.Orientation; 0 when absent
    long pixel_width = 0;        // Exif.Photo.PixelXDimension; 0 when absent
    long xmp_orientation = 0;    // Xmp.tiff.Orientation; 0 when absent
    bool xmp = false;            // Xmp.dc.title
    bool xmp_location = false;   // Xmp.exif.GPSLatitude or Xmp.photoshop.City
    bool iptc = false;           // Iptc.Application2.Caption
    bool iptc_location = false;  // Iptc.Application2.City
    bool icc = false;
};

// Writes a JPEG of width x height, stored sideways, carrying the sample's metadata.
inline void write_photo_with_metadata(const vips::VImage& pixels, const std::string& path) {
    pixels.icc_transform("srgb", vips::VImage::option()->set("input_profile", "srgb"))
        .jpegsave(path.c_str());
    Exiv2::XmpParser::initialize();
    const auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Tolvane Test Camera";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(pixels.width());
    exif["Exif.Photo.PixelYDimension"] = uint32_t(pixels.height());
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 24/1";
    Exiv2::XmpData& xmp = image->xmpData();
    xmp["Xmp.dc.title"] = "lang=\"x-default\" Harbour at dawn";
    xmp["Xmp.tiff.Orientation"] = "6";
    xmp["Xmp.exif.GPSLatitude"] = "48,51.4N";
    xmp["Xmp.photoshop.City"] = "Brest";
    Exiv2::IptcData& iptc = image->iptcData();
    iptc["Iptc.Application2.Caption"] = "Harbour at dawn";
    iptc["Iptc.Application2.City"] = "Brest";
    image->writeMetadata();
}

inline long number_of(const Exiv2::ExifData& data, const char* key) {
    const auto it = data.findKey(Exiv2::ExifKey(key));
    return it == data.end() ? 0 : it->toLong();
}

inline MetadataSeen metadata_in(const std::string& path) {
    const auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const Exiv2::XmpData& xmp = image->xmpData();
    const Exiv2::IptcData& iptc = image->iptcData();
    const auto has_exif = [&](const char* key) {
        return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
    };
    const auto has_xmp = [&](const char* key) {
        return xmp.findKey(Exiv2::XmpKey(key)) != xmp.end();
    };
    const auto has_iptc = [&](const char* key) {
        return iptc.findKey(Exiv2::IptcKey(key)) != iptc.end();
    };
    const auto xmp_orientation = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    MetadataSeen seen;
    seen.exif = has_exif("Exif.Image.Make");
    seen.exif_gps = has_exif("Exif.GPSInfo.GPSLatitude");
    seen.orientation = number_of(exif, "Exif.Image.Orientation");
    seen.pixel_width = number_of(exif, "Exif.Photo.PixelXDimension");
    seen.xmp_orientation = xmp_orientation == xmp.end() ? 0 : xmp_orientation->toLong();
    seen.xmp = has_xmp("Xmp.dc.title");
    seen.xmp_location = has_xmp("Xmp.exif.GPSLatitude") || has_xmp("Xmp.photoshop.City");
    seen.iptc = has_iptc("Iptc.Application2.Caption");
    seen.iptc_location = has_iptc("Iptc.Application2.City");
    seen.icc = vips::VImage::new_from_file(path.c_str()).get_typeof("icc-profile-data") != 0;
    return seen;
}

}  // namespace tolvane::testing
