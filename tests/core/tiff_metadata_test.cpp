// A TIFF's metadata is read from its own directories in place: only through the source's bounded
// reads (never by mapping the file, which faults the process when the file is cut short), and
// only after what the metadata library would copy of it, thumbnail and strip tables included, was
// measured.
#include "core/failure.h"
#include "core/writing/kept_metadata.h"

#include "fixtures.h"
#include "handmade_files.h"
#include "metadata_hostile_samples.h"
#include "metadata_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// A source held in memory, as long as `declared` says; past its bytes it reads zeros, so a large
// file costs nothing. It has no descriptor: whoever reads it must read through it.
class MemorySource final : public OpenedSource {
  public:
    explicit MemorySource(std::string bytes, uint64_t declared = 0)
        : bytes_(std::move(bytes)), size_(std::max<uint64_t>(declared, bytes_.size())) {}
    int descriptor() const override { return -1; }
    uint64_t size() const override { return size_; }
    Bytes read(uint64_t offset, size_t n) const override {
        if (offset >= size_)
            return {};
        Bytes out(size_t(std::min<uint64_t>(n, size_ - offset)), 0);
        for (size_t i = 0; i < out.size() && offset + i < bytes_.size(); ++i)
            out[i] = uint8_t(bytes_[size_t(offset + i)]);
        return out;
    }

  private:
    std::string bytes_;
    uint64_t size_;
};

struct Field {
    uint16_t tag, type;
    uint32_t count, value;
};

// A little-endian TIFF of two directories, the second holding a thumbnail, and one grey pixel.
std::string two_directory_tiff(const std::vector<Field>& first, const std::vector<Field>& second) {
    std::string out = "II*";
    out += '\0';
    put_le32(out, 8);
    const uint32_t second_at = 8 + 2 + 12 * uint32_t(first.size()) + 4;
    for (const auto* fields : {&first, &second}) {
        put_le16(out, uint32_t(fields->size()));
        for (const Field& f : *fields) {
            put_le16(out, f.tag);
            put_le16(out, f.type);
            put_le32(out, f.count);
            put_le32(out, f.value);
        }
        put_le32(out, fields == &first ? second_at : 0);
    }
    return out;
}

std::vector<Field> one_grey_pixel(uint32_t at) {
    return {{256, 3, 1, 1}, {257, 3, 1, 1},  {258, 3, 1, 8}, {259, 3, 1, 1},
            {262, 3, 1, 1}, {273, 4, 1, at}, {278, 3, 1, 1}, {279, 4, 1, 1}};
}

std::string failure_reading(const OpenedSource& source) {
    try {
        KeptMetadata kept(source, "tiff", false);
    } catch (const FailureError& e) {
        return e.what();
    }
    return "";
}

class TiffMetadata : public ConversionTest {};

TEST_F(TiffMetadata, IsReadThroughTheSourceAlone) {
    const fs::path photo = src / "photo.jpg";
    write_photo_with_metadata(gradient(40, 20), photo.string());
    const fs::path tiff = src / "photo.tiff";
    load(photo).tiffsave(tiff.c_str());
    {
        const auto image = Exiv2::ImageFactory::open(tiff.string());
        const auto from = Exiv2::ImageFactory::open(photo.string());
        from->readMetadata();
        image->setExifData(from->exifData());
        image->setXmpData(from->xmpData());
        image->setIptcData(from->iptcData());
        image->writeMetadata();
    }
    const MemorySource source(read_file(tiff));
    const KeptMetadata kept(source, "tiff", false);

    Bytes output;
    const std::string jpeg = encoded(gradient(10, 20), ".jpg[strip]");
    output.assign(jpeg.begin(), jpeg.end());
    kept.write_to(output, "jpg", 10, 20);
    const fs::path written = dst / "written.jpg";
    write_file(written, std::string(output.begin(), output.end()));
    const MetadataSeen seen = metadata_in(written.string());
    EXPECT_TRUE(seen.exif);
    EXPECT_TRUE(seen.exif_gps);
    EXPECT_TRUE(seen.xmp);
    EXPECT_TRUE(seen.iptc);
    EXPECT_EQ(seen.pixel_width, 10);
}

TEST_F(TiffMetadata, WhatTheLibraryWouldCopyIsMeasuredFirst) {
    // Each file declares 64 MiB that the library would take into memory; the file is that large,
    // mostly zeros that the reads below never hold at once.
    constexpr uint32_t large = 64 << 20;
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"a thumbnail in JPEG of 64 MiB",
         two_directory_tiff(one_grey_pixel(200),
                            {{259, 3, 1, 6}, {513, 4, 1, 4096}, {514, 4, 1, large}}),
         "cannot keep the metadata: its EXIF takes"},
        {"a thumbnail in one strip of 64 MiB",
         two_directory_tiff(one_grey_pixel(200), {{256, 3, 1, 1024},
                                                  {257, 3, 1, 1024},
                                                  {273, 4, 1, 4096},
                                                  {278, 3, 1, 1024},
                                                  {279, 4, 1, large}}),
         "cannot keep the metadata: its EXIF takes"},
        {"a table of 16 million strips",
         two_directory_tiff({{256, 3, 1, 1},
                             {257, 4, 1, 1u << 24},
                             {258, 3, 1, 8},
                             {259, 3, 1, 1},
                             {262, 3, 1, 1},
                             {273, 4, 1u << 24, 4096},
                             {278, 3, 1, 1},
                             {279, 4, 1u << 24, 4096}},
                            {}),
         "cannot keep the metadata: its StripOffsets/TileOffsets takes"},
    };
    for (const auto& c : cases) {
        const MemorySource source(c.file, uint64_t(large) + 8192);
        EXPECT_EQ(failure_reading(source).rfind(c.reason, 0), 0u)
            << c.what << ": " << failure_reading(source);
    }
    // A small thumbnail passes.
    const MemorySource small(
        two_directory_tiff(one_grey_pixel(200),
                           {{259, 3, 1, 6}, {513, 4, 1, 300}, {514, 4, 1, 2000}}),
        8192);
    EXPECT_EQ(failure_reading(small), "");
}

}  // namespace
}  // namespace tolvane
