// Maker notes, which the metadata library parses into directories of their own for the camera
// makes it knows: what it will take is counted before it sees them, by its own rules, so that a
// note of many entries sharing one value fails its file alone with a reason while an honest one is
// kept.
#include "core/image_conversion.h"
#include "core/writing/maker_note_walk.h"

#include "fixtures.h"
#include "metadata_hostile_samples.h"

#include <gtest/gtest.h>
#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <optional>

namespace tolvane {
namespace {

using namespace tolvane::testing;

ReadAt reading(const std::string& block) {
    return [&block](uint64_t offset, size_t n) {
        const std::string part = offset < block.size() ? block.substr(size_t(offset), n) : "";
        return Bytes(part.begin(), part.end());
    };
}

uint32_t number_at(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// Where a maker note lies in a structure made by tiff_with_maker_note, and its size, as the EXIF
// directory (the first directory's last entry) says.
struct NotePlace {
    uint32_t at = 0;
    uint32_t size = 0;
};
NotePlace note_in(const std::string& tiff) {
    const uint32_t exif_at = number_at(tiff, 8 + 2 + 12 + 8);
    return {number_at(tiff, exif_at + 2 + 8), number_at(tiff, exif_at + 2 + 4)};
}

std::string text(const char* bytes, size_t size) {
    return std::string(bytes, size);
}

// ---- Notes of each layout the library knows, each with a value or a preview outside four bytes.

// A bare directory whose offsets count from the TIFF header, as Canon's, Nikon's first kind and
// Sony's second.
MakerNoteAt bare_note() {
    return [](uint32_t at) {
        const uint32_t value = at + 2 + 3 * 12 + 4;
        return tiff_directory({{0x4001, 7, 40, value}, {0x4002, 7, 40, value}, {0x4003, 3, 1, 7}}) +
               std::string(40, 'v');
    };
}

// Nikon's third kind: a TIFF header of its own, here big-endian in a little-endian file, which its
// offsets count from; a preview directory holding where a preview lies and its size.
MakerNoteAt nikon_note() {
    return [](uint32_t) {
        const uint32_t preview_dir = 8 + 2 + 3 * 12 + 4;
        const uint32_t value = preview_dir + 2 + 2 * 12 + 4;
        const uint32_t preview = value + 40;
        std::string note = text("Nikon\0\x02\x10\0\0MM\0\x2A\0\0\0\x08", 18);
        note += tiff_directory(
            {{0x0011, 13, 1, preview_dir}, {0x4001, 7, 40, value}, {0x4002, 7, 40, value}}, 0,
            false);
        note += tiff_directory({{0x0201, 4, 1, preview}, {0x0202, 4, 1, 300}}, 0, false);
        return note + std::string(40, 'v') + std::string(300, 'p');
    };
}

// Olympus's second kind: its own header, offsets from its start, and a sub-directory whose next
// pointer the library reads as one more entry.
MakerNoteAt olympus_note() {
    return [](uint32_t) {
        const uint32_t part = 12 + 2 + 2 * 12 + 4;
        const uint32_t lone = part + 2 + 2 * 12 + 4;
        const uint32_t value = lone + 12;
        std::string note = text("OLYMPUS\0II\x03\0", 12);
        note += tiff_directory({{0x0200, 7, 40, value}, {0x2010, 13, 1, part}});
        note += tiff_directory({{0x0100, 7, 40, value}, {0x0101, 3, 1, 2}}, lone);
        note += tiff_directory({{0x0300, 7, 16, value}}).substr(2, 12);
        return note + std::string(40, 'v');
    };
}

// Olympus's second kind again, its raw-info entry pointing at three directories: the library reads
// the ones past the first as directories of other kinds, here of Pentax's, with a preview.
MakerNoteAt olympus_note_of_other_kinds() {
    return [](uint32_t) {
        const uint32_t offsets = 12 + 2 + 12 + 4;
        const uint32_t first = offsets + 12;
        const uint32_t size = 2 + 2 * 12 + 4;
        const uint32_t preview = first + 3 * size;
        std::string note =
            text("OLYMPUS\0II\x03\0", 12) + tiff_directory({{0x3000, 4, 3, offsets}});
        note += le32(first) + le32(first + size) + le32(first + 2 * size);
        for (int i = 0; i < 3; ++i)
            note += tiff_directory({{0x0003, 4, 1, 100}, {0x0004, 4, 1, preview}});
        return note + std::string(100, 'p');
    };
}

// Fujifilm's: its header says where its directory starts; offsets from its start.
MakerNoteAt fuji_note() {
    return [](uint32_t) {
        const uint32_t value = 16 + 2 + 2 * 12 + 4;
        return text("FUJIFILM\x10\0\0\0\0\0\0\0", 16) +
               tiff_directory({{0x1000, 7, 40, value}, {0x1001, 7, 40, value}}) +
               std::string(40, 'v');
    };
}

// Pentax's: a short header, offsets from the TIFF header, a preview of the size at 0x0003.
MakerNoteAt pentax_note() {
    return [](uint32_t at) {
        const uint32_t value = at + 6 + 2 + 3 * 12 + 4;
        return text("AOC\0II", 6) +
               tiff_directory(
                   {{0x0003, 4, 1, 200}, {0x0004, 4, 1, value}, {0x0100, 7, 40, value}}) +
               std::string(200, 'p');
    };
}

// Sony's first kind: a header, then a directory of the Minolta kind, with its preview at 0x0088.
MakerNoteAt sony_note() {
    return [](uint32_t at) {
        const uint32_t minolta = at + 12 + 2 + 1 * 12 + 4;
        const uint32_t preview = minolta + 2 + 2 * 12 + 4;
        return text("SONY DSC \0\0\0", 12) + tiff_directory({{0xb028, 4, 1, minolta}}) +
               tiff_directory({{0x0088, 4, 1, preview}, {0x0089, 4, 1, 120}}) +
               std::string(120, 'p');
    };
}

// Samsung's: no header, offsets from its start, a preview directory at 0x0035.
MakerNoteAt samsung_note() {
    return [](uint32_t) {
        const uint32_t preview_dir = 2 + 2 * 12 + 4;
        const uint32_t preview = preview_dir + 2 + 2 * 12 + 4;
        return tiff_directory({{0x0035, 4, 1, preview_dir}, {0x0100, 3, 1, 1}}) +
               tiff_directory({{0x0201, 4, 1, preview}, {0x0202, 4, 1, 64}}) + std::string(64, 'p');
    };
}

// Casio's second kind: a header, then a big-endian directory whatever the file's order.
MakerNoteAt casio_note() {
    return [](uint32_t at) {
        const uint32_t value = at + 6 + 2 + 12 + 4;
        return text("QVC\0\0\0", 6) + tiff_directory({{0x2000, 7, 40, value}}, 0, false) +
               std::string(40, 'v');
    };
}

// More entries than the library takes a directory to hold: it reads none.
MakerNoteAt oversized_note() {
    return canon_note_sharing_one_value(300, 100);
}

// What the library makes of a TIFF structure's maker note: its entries, and the bytes of their
// values beyond four and of the previews they carry.
MakerNoteCost parsed_by_library(const std::string& tiff) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                              uint32_t(tiff.size()));
    MakerNoteCost cost;
    for (const Exiv2::Exifdatum& datum : exif) {
        // The library adds where the note was and its byte order, as a group of their own.
        if (!Exiv2::ExifTags::isMakerGroup(datum.groupName()) || datum.groupName() == "MakerNote")
            continue;
        ++cost.entries;
        cost.bytes += (datum.size() > 4 ? datum.size() : 0) + datum.sizeDataArea();
    }
    return cost;
}

TEST(MakerNoteWalk, CountsWhatTheLibraryParsesOfEachLayout) {
    const struct {
        const char* make;
        MakerNoteAt note;
        bool exact = true;  // else the walk may count more bytes, never fewer
    } cases[] = {
        {"Canon", bare_note()},
        {"NIKON CORPORATION", bare_note()},
        {"NIKON CORPORATION", nikon_note()},
        {"OLYMPUS IMAGING CORP.", olympus_note()},
        {"FUJIFILM", fuji_note()},
        {"PENTAX Corporation", pentax_note()},
        {"SONY", sony_note()},
        {"SONY", bare_note()},
        {"SAMSUNG", samsung_note()},
        {"CASIO COMPUTER CO.,LTD.", casio_note()},
        {"Canon", oversized_note()},
        {"Canon", canon_note_sharing_one_value(50, 1000)},
        {"OLYMPUS IMAGING CORP.", olympus_note_of_other_kinds(), false},
    };
    for (const auto& c : cases) {
        const std::string tiff = tiff_with_maker_note(c.make, c.note);
        SCOPED_TRACE(c.make);
        const MakerNoteCost library = parsed_by_library(tiff);
        const NotePlace note = note_in(tiff);
        uint64_t outside = 0;
        const auto walked = maker_note_cost(
            reading(tiff), 0, true, note.at, note.size,
            [&](uint64_t offset, uint64_t bytes) { outside += offset + bytes > tiff.size(); });
        ASSERT_TRUE(walked.has_value());
        EXPECT_EQ(walked->entries, library.entries);
        if (c.exact) {
            EXPECT_EQ(walked->bytes, library.bytes);
        }
        EXPECT_GE(walked->bytes, library.bytes);
        EXPECT_EQ(outside, 0u);
    }
}

TEST(MakerNoteWalk, LeavesTheNoteOfAMakeTheLibraryDoesNotKnowWhole) {
    for (const char* make : {"Tolvane", "canon", ""}) {
        const std::string tiff = tiff_with_maker_note(make, bare_note());
        const NotePlace note = note_in(tiff);
        EXPECT_FALSE(
            maker_note_cost(reading(tiff), 0, true, note.at, note.size, [](uint64_t, uint64_t) {}))
            << make;
        EXPECT_EQ(parsed_by_library(tiff).entries, 0u) << make;
    }
}

// ---- Whole files, converted.

// Olympus's second kind with `parts` sub-directories of `entries` entries each, all values in
// their entries: many entries in little space.
MakerNoteAt olympus_note_of_parts(int parts, int entries) {
    return [=](uint32_t) {
        static constexpr uint32_t tags[] = {0x2010, 0x2020, 0x2030, 0x2031, 0x2040, 0x2050,
                                            0x2100, 0x2200, 0x2300, 0x2400, 0x2500, 0x2600,
                                            0x2700, 0x2800, 0x2900, 0x3000};
        const uint32_t part_size = 2 + 12 * uint32_t(entries) + 4;
        const uint32_t first_part = 12 + 2 + 12 * uint32_t(parts) + 4;
        std::vector<TiffEntry> main;
        for (int p = 0; p < parts; ++p)
            main.push_back({tags[p], 13, 1, first_part + uint32_t(p) * part_size});
        std::vector<TiffEntry> part;
        for (int e = 0; e < entries; ++e)
            part.push_back({0x0100 + uint32_t(e), 3, 1, uint32_t(e)});
        std::string note = text("OLYMPUS\0II\x03\0", 12) + tiff_directory(main);
        for (int p = 0; p < parts; ++p)
            note += tiff_directory(part);
        return note;
    };
}

class MakerNotes : public ConversionTest {};

TEST_F(MakerNotes, AHostileNoteFailsItsFileAloneWithAReason) {
    // Each well within one JPEG segment, as the note's own size counted before.
    const std::string shared =
        tiff_with_maker_note("Canon", canon_note_sharing_one_value(200, 8192));
    const std::string many =
        tiff_with_maker_note("OLYMPUS IMAGING CORP.", olympus_note_of_parts(16, 256));
    ASSERT_LT(shared.size(), 16u * 1024);
    ASSERT_LT(many.size(), 60u * 1024);
    const struct {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"shared.jpg", jpeg_with_exif(shared), "cannot keep the metadata: its EXIF takes"},
        {"shared.webp", webp_with_exif(shared), "cannot keep the metadata: its EXIF takes"},
        {"many.jpg", jpeg_with_exif(many),
         "cannot keep the metadata: it holds more than 4096 EXIF entries"},
    };
    for (const auto& c : cases)
        write_file(src / c.name, c.content);
    for (const auto& c : cases)
        expect_metadata_refused(c.name, c.reason, true);
}

TEST_F(MakerNotes, ATiffsNoteCannotReachValuesAcrossTheFile) {
    // The metadata of a TIFF is read from the whole file: entries of a note a few bytes long may
    // point far beyond it, here into a hole of a sparse file, which the library would copy once
    // per entry (200 MB).
    constexpr uint32_t far = 1024 * 1024;
    constexpr uint32_t value_size = 2 * 1024 * 1024;
    const std::string tiff =
        tiff_with_maker_note("Canon", canon_note_sharing_one_value(100, value_size, far), 16);
    ASSERT_LT(tiff.size(), far);
    write_file(src / "far.tif", tiff);
    std::filesystem::resize_file(src / "far.tif", far + value_size);
    settings.set_out_format("png");
    settings.set_metadata("keep");
    EXPECT_EQ(failure_of("far.tif").rfind("cannot keep the metadata: its EXIF takes", 0), 0u)
        << failure_of("far.tif");
    settings.set_metadata("strip");
    EXPECT_EQ(convert("far.tif"), Outcome::ok);
}

// The EXIF of a written file, as the metadata library reads it.
Exiv2::ExifData exif_of(const std::filesystem::path& path) {
    const auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    return image->exifData();
}

// A camera's note as large as one JPEG segment allows: 50 entries, each with a value of its own.
MakerNoteAt large_camera_note() {
    return [](uint32_t at) {
        constexpr uint32_t entries = 50;
        constexpr uint32_t value_size = 1200;
        std::vector<TiffEntry> list;
        for (uint32_t i = 0; i < entries; ++i)
            list.push_back({0x4001 + i, 7, value_size, at + 2 + entries * 12 + 4 + i * value_size});
        return tiff_directory(list) + std::string(entries * value_size, 'v');
    };
}

TEST_F(MakerNotes, AnHonestNoteIsKept) {
    // A camera's notes, small and large, and a note of a make the library does not know, kept
    // whole however many entries it seems to hold.
    write_file(src / "canon.jpg", jpeg_with_exif(tiff_with_maker_note("Canon", bare_note())));
    write_file(src / "large.jpg",
               jpeg_with_exif(tiff_with_maker_note("Canon", large_camera_note())));
    write_file(src / "other.jpg", jpeg_with_exif(tiff_with_maker_note(
                                      "Tolvane", canon_note_sharing_one_value(2000, 30 * 1024))));
    // In a TIFF the library reads the note in place, from a copy of only the blocks measured.
    write_file(src / "camera.tiff", tiff_with_maker_note("Canon", large_camera_note(), 16));
    // And a note whose value lies elsewhere in the file, as a TIFF's may.
    std::string reaching =
        tiff_with_maker_note("Canon", canon_note_sharing_one_value(1, 100, 8192), 16);
    ASSERT_LT(reaching.size(), 8192u);
    reaching.resize(8192, '\0');
    write_file(src / "reaching.tiff", reaching + std::string(100, 'w'));
    settings.set_metadata("keep");
    for (const char* name : {"canon.jpg", "large.jpg", "other.jpg", "camera.tiff", "reaching.tiff"})
        ASSERT_EQ(convert(name), Outcome::ok) << name;
    const Exiv2::ExifData from_tiff = exif_of(dst / "camera.jpg");
    const Exiv2::ExifData in_tiff = exif_of(src / "camera.tiff");
    for (const char* key : {"Exif.Canon.0x4001", "Exif.Canon.0x4032"}) {
        const auto kept = from_tiff.findKey(Exiv2::ExifKey(key));
        const auto source = in_tiff.findKey(Exiv2::ExifKey(key));
        ASSERT_NE(source, in_tiff.end()) << key;
        ASSERT_NE(kept, from_tiff.end()) << key;
        EXPECT_EQ(kept->toString(), source->toString()) << key;
    }
    const Exiv2::ExifData reached = exif_of(dst / "reaching.jpg");
    const auto value = reached.findKey(Exiv2::ExifKey("Exif.Canon.0x4000"));
    ASSERT_NE(value, reached.end());
    EXPECT_EQ(
        value->toString(),
        exif_of(src / "reaching.tiff").findKey(Exiv2::ExifKey("Exif.Canon.0x4000"))->toString());
    EXPECT_NE(value->toString().find("119 119"), std::string::npos) << value->toString();
    const Exiv2::ExifData canon = exif_of(dst / "canon.jpg");
    EXPECT_NE(canon.findKey(Exiv2::ExifKey("Exif.Canon.0x4001")), canon.end());
    const Exiv2::ExifData large = exif_of(dst / "large.jpg");
    EXPECT_NE(large.findKey(Exiv2::ExifKey("Exif.Canon.0x4032")), large.end());
    const Exiv2::ExifData other = exif_of(dst / "other.jpg");
    const auto note = other.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    ASSERT_NE(note, other.end());
    EXPECT_EQ(note->size(), 2 + 2000 * 12 + 4 + 30 * 1024u);
}

}  // namespace
}  // namespace tolvane
