// A TIFF's metadata is read from its own directories in place: only through the source's bounded
// reads (never by mapping the file, which faults the process when the file is cut short), and
// only after what the metadata library would copy of it, strip tables included, was measured.
// Only the first page's directories are metadata: the pages after it are neither counted nor read.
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
// file costs nothing. It has no descriptor: whoever reads it must read through it, and it counts
// what was read.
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
        bytes_read_ += out.size();
        return out;
    }
    uint64_t bytes_read() const { return bytes_read_; }

  private:
    std::string bytes_;
    uint64_t size_;
    mutable uint64_t bytes_read_ = 0;
};

struct Field {
    uint16_t tag, type;
    uint32_t count, value;
};

using Directories = std::vector<std::vector<Field>>;

// Where the directory `index` lies in the file `tiff_of` makes: one after another from offset 8.
uint32_t directory_at(const Directories& directories, size_t index) {
    uint32_t at = 8;
    for (size_t i = 0; i < index; ++i)
        at += 2 + 12 * uint32_t(directories[i].size()) + 4;
    return at;
}

// A little-endian TIFF of these directories; with `pages`, each links to the next as the pages of
// a file do, else the first is the only page and the others are reached through its fields.
std::string tiff_of(const Directories& directories, bool pages) {
    std::string out = "II*";
    out += '\0';
    out += le32(8);
    for (size_t i = 0; i < directories.size(); ++i) {
        out += le16(uint32_t(directories[i].size()));
        for (const Field& f : directories[i]) {
            out += le16(f.tag);
            out += le16(f.type);
            out += le32(f.count);
            out += le32(f.value);
        }
        const bool linked = pages && i + 1 < directories.size();
        out += le32(linked ? directory_at(directories, i + 1) : 0);
    }
    return out;
}

// A TIFF of two pages, the second one declaring what the first is compared with.
std::string two_directory_tiff(const std::vector<Field>& first, const std::vector<Field>& second) {
    return tiff_of({first, second}, true);
}

std::vector<Field> one_grey_pixel(uint32_t at) {
    return {{256, 3, 1, 1}, {257, 3, 1, 1},  {258, 3, 1, 8}, {259, 3, 1, 1},
            {262, 3, 1, 1}, {273, 4, 1, at}, {278, 3, 1, 1}, {279, 4, 1, 1}};
}

std::string failure_reading(const OpenedSource& source) {
    try {
        KeptMetadata kept(source, *format_named("tiff"), false);
    } catch (const FailureError& e) {
        return e.what();
    }
    return "";
}

class TiffMetadata : public ConversionTest {
  protected:
    // A 10x20 JPEG carrying what was kept, written into the destination.
    fs::path written_as_jpeg(const KeptMetadata& kept) {
        const std::string jpeg = encoded(gradient(10, 20), ".jpg[strip]");
        Bytes output(jpeg.begin(), jpeg.end());
        kept.write_to(output, *format_named("jpg"), 10, 20);
        const fs::path written = dst / "written.jpg";
        write_file(written, std::string(output.begin(), output.end()));
        return written;
    }
};

TEST_F(TiffMetadata, IsReadThroughTheSourceAlone) {
    const fs::path photo = src / "photo.jpg";
    write_photo_with_metadata(gradient(40, 20), photo.string());
    const fs::path tiff = src / "photo.tiff";
    load(photo).tiffsave(tiff.string().c_str());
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
    const KeptMetadata kept(source, *format_named("tiff"), false);

    const MetadataSeen seen = metadata_in(written_as_jpeg(kept).string());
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
        {"a description of 64 MiB",
         two_directory_tiff({{256, 3, 1, 1}, {257, 3, 1, 1}, {270, 2, large, 4096}}, {}),
         "cannot keep the metadata: its EXIF takes"},
    };
    for (const auto& c : cases) {
        const MemorySource source(c.file, uint64_t(large) + 8192);
        EXPECT_EQ(failure_reading(source).rfind(c.reason, 0), 0u)
            << c.what << ": " << failure_reading(source);
    }
}

// Fields of a page of `count` entries (TIFF's own and private tags, values in the entries).
std::vector<Field> page_fields(uint32_t count) {
    std::vector<Field> fields = one_grey_pixel(200);
    while (fields.size() < count)
        fields.push_back({uint16_t(50000 + fields.size()), 3, 1, 1});
    return fields;
}

// A first page holding the maker's name, which a kept EXIF shows.
std::vector<Field> first_page(uint32_t count) {
    std::vector<Field> fields = page_fields(count);
    fields.insert(fields.begin() + 5, Field{271, 2, 4, 0x006C6F54});  // "Tol"
    return fields;
}

TEST_F(TiffMetadata, OnlyTheFirstPageCountsAndIsRead) {
    // The pages after the first are the file's other images: however many, however large what
    // they declare, they are not its metadata. The first page's fields still travel.
    constexpr uint32_t large = 64 << 20;
    const struct {
        const char* what;
        Directories pages;
    } cases[] = {
        {"500 pages", Directories(500, page_fields(12))},
        {"5000 pages", Directories(5000, page_fields(12))},
        {"a second page of 4000 entries", {page_fields(12), page_fields(4000)}},
        {"a second page with a thumbnail in JPEG of 64 MiB",
         {page_fields(12), {{259, 3, 1, 6}, {513, 4, 1, 4096}, {514, 4, 1, large}}}},
        {"a second page in one strip of 64 MiB",
         {page_fields(12),
          {{256, 3, 1, 1024},
           {257, 3, 1, 1024},
           {273, 4, 1, 4096},
           {278, 3, 1, 1024},
           {279, 4, 1, large}}}},
    };
    for (const auto& c : cases) {
        Directories pages = c.pages;
        pages[0] = first_page(uint32_t(pages[0].size()));
        const MemorySource source(tiff_of(pages, true), uint64_t(large) + 8192);
        ASSERT_EQ(failure_reading(source), "") << c.what;
        // The first page and its two small values, never the pages after it.
        EXPECT_LT(source.bytes_read(), 4096u) << c.what;

        const KeptMetadata kept(source, *format_named("tiff"), false);
        EXPECT_TRUE(metadata_in(written_as_jpeg(kept).string()).exif) << c.what;
    }
}

TEST_F(TiffMetadata, TheFirstPagesDirectoriesStillHaveTheirLimit) {
    // Its own directory, and the EXIF directory it points to, hold more than the library may
    // parse: the limit is the same as for any EXIF, whatever the pages after it.
    std::vector<Field> pointing_to_exif = page_fields(12);
    pointing_to_exif.push_back({34665, 4, 1, 0});
    const Directories with_exif = {pointing_to_exif, page_fields(4090)};
    pointing_to_exif.back().value = directory_at(with_exif, 1);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a first page of 4097 entries", tiff_of({page_fields(4097), page_fields(12)}, true)},
        {"an EXIF directory of 4090 entries",
         tiff_of({pointing_to_exif, page_fields(4090)}, false)},
    };
    for (const auto& c : cases) {
        const MemorySource source(c.file, c.file.size() + 8192);
        EXPECT_EQ(failure_reading(source),
                  "cannot keep the metadata: it holds more than 4096 EXIF entries")
            << c.what;
    }
}

}  // namespace
}  // namespace tolvane
