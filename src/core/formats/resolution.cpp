/*
 * Records a chosen resolution on the image itself, in a JPEG's JFIF segment or in a file's EXIF
 * block. with_chosen_dpi marks the pixels before encoding, and chosen_dpi reads the mark back. The
 * JFIF and EXIF setters then work on encoded bytes, either in memory or in a file at a path.
 * Errors from Exiv2 are turned into the program's own failures.
 */
#include "resolution.h"

#include "core/failure.h"
#include "core/formats/exif_block.h"
#include "core/formats/whole_file.h"
#include "platform/file_reading.h"
#include "platform/utf8_paths.h"

#include <array>
#include <cstring>

namespace tolvane {
namespace {

using vips::VImage;

constexpr double MM_PER_INCH = 25.4;

// A JFIF segment: marker, length 16, "JFIF\0", version 1.01, then the density unit and values.
constexpr std::array<unsigned char, 18> JFIF_SEGMENT = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',
                                                        'I',  'F',  0x00, 0x01, 0x01, 0x01,
                                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Marker 2, length 2, identifier 5 and version 2 bytes come before it.
constexpr size_t JFIF_UNIT_AT = 11;  // counted from the segment's marker
constexpr unsigned char DOTS_PER_INCH = 1;

// Only a segment directly after the start marker counts. The size check covers all 20 bytes, so
// the density can be overwritten in place without leaving the buffer.
bool has_jfif_segment(const Bytes& jpeg) {
    return jpeg.size() >= 2 + JFIF_SEGMENT.size() && jpeg[2] == 0xFF && jpeg[3] == 0xE0 &&
           std::memcmp(&jpeg[6], "JFIF\0", 5) == 0;
}

Bytes read_written(const std::string& path) {
    std::error_code ec;
    const platform::OpenedFile file =
        platform::open_for_reading(platform::path_from_utf8(path), ec);
    if (ec)
        throw library_failure(FailureKind::cannot_reread_written, ec.message());
    Bytes bytes = read_at(file.handle, 0, size_t(file.size));
    // A short read must stop here: the caller writes these bytes back over the file and would cut
    // it.
    if (bytes.size() != file.size)
        throw library_failure(FailureKind::cannot_reread_written, path);
    return bytes;
}

}  // namespace

VImage with_chosen_dpi(const VImage& image, int dpi) {
    // 300 dpi becomes about 11.81 pixels per millimetre.
    const double per_mm = dpi / MM_PER_INCH;
    VImage marked = image.copy(VImage::option()->set("xres", per_mm)->set("yres", per_mm));
    marked.set(CHOSEN_DPI_FIELD, dpi);
    return marked;
}

int chosen_dpi(const VImage& image) {
    // The type is checked first because get_int throws when the field is missing.
    return image.get_typeof(CHOSEN_DPI_FIELD) == G_TYPE_INT ? image.get_int(CHOSEN_DPI_FIELD) : 0;
}

void set_jfif_density(Bytes& jpeg, int dpi) {
    if (jpeg.size() < 2)
        return;
    if (!has_jfif_segment(jpeg))
        jpeg.insert(jpeg.begin() + 2, JFIF_SEGMENT.begin(), JFIF_SEGMENT.end());
    // Taken only after the insertion, which may move the buffer.
    unsigned char* density = &jpeg[2 + JFIF_UNIT_AT];
    density[0] = DOTS_PER_INCH;
    for (int axis = 0; axis < 2; ++axis) {
        // High byte first, as JPEG stores numbers: 300 is 0x012C, written as 01 2C. Two bytes hold
        // at most 65535; higher bits are dropped.
        density[1 + 2 * axis] = static_cast<unsigned char>(dpi >> 8);
        density[2 + 2 * axis] = static_cast<unsigned char>(dpi & 0xFF);
    }
}

void set_jfif_density(const std::string& path, int dpi) {
    Bytes jpeg = read_written(path);
    set_jfif_density(jpeg, dpi);
    write_whole_file(path, jpeg.data(), jpeg.size(), FailureKind::cannot_write_metadata);
}

namespace {

// Indexing adds a tag that is missing and overwrites one that is there. The answer is always true,
// so the edit counts as a change even when the values were the same.
bool set_resolution(Exiv2::Image& image, int dpi) {
    Exiv2::ExifData& exif = image.exifData();
    exif["Exif.Image.XResolution"] = Exiv2::URational(uint32_t(dpi), 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(uint32_t(dpi), 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(2);  // inches
    return true;
}

}  // namespace

void set_exif_resolution(Bytes& file, MetadataReader reader, int dpi) {
    start_exiv2_once();
    try {
        edit_metadata(file, reader,
                      [dpi](Exiv2::Image& image) { return set_resolution(image, dpi); });
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_write_metadata, e.what());
    }
}

void set_exif_resolution(const std::string& path, MetadataReader reader, int dpi) {
    start_exiv2_once();
    try {
        // The std::runtime_error for a file that cannot be read or written whole is no Exiv2
        // error, so it passes the catch below unchanged.
        rewrite_metadata(path, reader,
                         [dpi](Exiv2::Image& image) { return set_resolution(image, dpi); });
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_write_metadata, e.what());
    }
}

}  // namespace tolvane
