// The table of formats: each row is complete, and identification reads the header traits the
// conversion rules depend on.
#include "core/formats.h"

#include "core/formats/exif_block.h"
#include "core/formats/in_memory.h"
#include "core/formats/output_file.h"
#include "core/reading/identification.h"
#include "core/reading/source_opening.h"
#include "fixtures.h"
#include "handmade_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Each row makes a round trip: the picture goes through prepare and save at quality 80, then
// identify_source and open_source read the file back. A row without a source loader is read
// through the fixtures' plain load instead.
TEST(FormatTable, EachFormatIdentifiesAndDecodesWhatItsOwnWriterWrote) {
    const TempDir dir;
    const Picture picture{gradient(24, 16), false, false};
    for (const ImageFormat& format : image_formats()) {
        if (!written_here(format.name))
            continue;
        const std::string path = (dir / ("x" + std::string(format.output_extension()))).string();
        format.save(format.prepare(picture, [] { return Rgb{}; }), output_file_at(path), 80);
        if (!format.source) {
            // Written only: never identified as a source, yet a whole image of its size.
            EXPECT_THROW(identify_source(path), std::runtime_error) << format.name;
            EXPECT_EQ(load(path).width(), 24) << format.name;
            continue;
        }
        const SourceInfo info = identify_source(path);
        // Compares addresses, so identification has to return the table's own row and not an equal
        // copy. The loop takes its rows by reference for the same reason.
        EXPECT_EQ(info.format, &format) << format.name;
        // Decodes through the loader the table allows, all others being blocked.
        const DecodeWatch watch;
        // libvips opens files lazily: copy_memory forces the pixels to be decoded. Without it the
        // watch would be asked before the decoder had done its work.
        EXPECT_EQ(open_source(path, info, watch).copy_memory().width(), 24) << format.name;
        EXPECT_FALSE(watch.failed()) << format.name;
    }
}

// A JPEG without a colour profile is written once, stripped, instead of having the encoder's own
// EXIF block taken out after: the bytes must be the same either way, on disk and in memory.
TEST(FormatTable, AJpegWrittenOnceEqualsTheOneWhoseExifBlockIsTakenOut) {
    const TempDir dir;
    const vips::VImage image = gradient(40, 24);
    const ImageFormat& jpeg = *format_named("jpg");
    for (int quality : {50, 85, 95}) {
        // The reference comes from the encoder with just the quality and optimised Huffman coding
        // set. Save has to encode with equivalent options, or the bytes could not match.
        Bytes rewritten = take_blob(image.jpegsave_buffer(
            vips::VImage::option()->set("Q", quality)->set("optimize_coding", true)));
        remove_exif_block(rewritten, jpeg.metadata_reader);
        EXPECT_EQ(jpeg.save_to_memory(image, quality), rewritten) << quality;
        // The name is the same for each quality, so the second and third passes also need save to
        // replace the earlier file completely.
        const std::string path = (dir / "once.jpg").string();
        jpeg.save(image, output_file_at(path), quality);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), rewritten) << quality;
    }
}

TEST(FormatTable, ChoicesExtensionsAndOutputNames) {
    std::vector<std::string_view> labels;
    for (const ImageFormat* format : output_choices())
        labels.push_back(format->label);
    // JPEG XL where libvips writes it, as Debian's does.
    ensure_vips_started();
    std::vector<std::string_view> expected = {"JPG", "WebP", "PNG", "AVIF"};
    // vips_type_find returns 0 for an unknown operation. It searches the types libvips registers
    // as it starts, hence the start above.
    if (vips_type_find("VipsOperation", "jxlsave_target") != 0)
        expected.push_back("JPEG XL");
    EXPECT_EQ(labels, expected);
    // AVIF is an output choice but has no extension in this list, though format_for_extension
    // below still finds its row.
    EXPECT_EQ(accepted_extensions(), (std::vector<std::string_view>{".png", ".jpg", ".jpeg", ".bmp",
                                                                    ".webp", ".tiff", ".gif"}));
    const struct {
        const char* extension;
        const char* name;
        const char* output;
    } cases[] = {{".jpeg", "jpg", ".jpg"},
                 {".jpg", "jpg", ".jpg"},
                 {".tiff", "tiff", ".tiff"},
                 {".avif", "avif", ".avif"},
                 {".jxl", "jxl", ".jxl"}};
    for (const auto& c : cases) {
        const ImageFormat* format = format_for_extension(c.extension);
        // Ends the test on a null row, which the next two checks would otherwise dereference.
        ASSERT_NE(format, nullptr) << c.extension;
        EXPECT_EQ(format->name, c.name);
        EXPECT_EQ(format->output_extension(), c.output);
    }
    // The lookup takes extensions as the table spells them: .tiff is known, .tif is not.
    EXPECT_EQ(format_for_extension(".tif"), nullptr);
    EXPECT_EQ(format_titles(), "PNG, JPEG, BMP, WebP, TIFF or GIF");
}

// A saver libvips lacks, or blocks, is no output choice; the others stay in their order.
TEST(FormatTable, JpegXlIsAChoiceOnlyWhereLibvipsWritesIt) {
    ensure_vips_started();
    if (vips_type_find("VipsOperation", "jxlsave_target") == 0)
        GTEST_SKIP() << "this libvips has no JPEG XL encoder to take away";
    // Asks output_choices afresh on every call, so the calls below see the saver available,
    // blocked and available again.
    const auto names = [] {
        std::vector<std::string_view> found;
        for (const ImageFormat* format : output_choices())
            found.push_back(format->name);
        return found;
    };
    EXPECT_EQ(names(), (std::vector<std::string_view>{"jpg", "webp", "png", "avif", "jxl"}));
    // The block holds for the whole process, so it has to be lifted before another test asks for
    // the choices. The check in between is an EXPECT, which goes on after a mismatch; an ASSERT
    // would return with the saver still blocked.
    vips_operation_block_set("VipsForeignSaveJxl", TRUE);
    EXPECT_EQ(names(), (std::vector<std::string_view>{"jpg", "webp", "png", "avif"}));
    vips_operation_block_set("VipsForeignSaveJxl", FALSE);
    EXPECT_EQ(names().back(), "jxl");
}

TEST(SourceTraits, ReadFromTheHeader) {
    const TempDir dir;
    // The length is given because the bytes hold zeros, at which a string built from a plain
    // literal would end. The six bytes are two pixels, red then green.
    const std::string rgb_row = std::string("\xFF\0\0\0\xFF\0", 6);
    const std::vector<std::string> rgb_rows = {rgb_row, rgb_row};
    const std::vector<std::string> grey_rows = {std::string("\0\xFF", 2), std::string("\0\xFF", 2)};
    const std::vector<std::string> index_rows = {std::string("\0\1", 2), std::string("\0\1", 2)};
    const PngChunk palette{"PLTE", std::string("\xFF\0\0\0\xFF\0", 6)};
    // One bit per pixel, eight to a byte: 0xAA is 10101010 and 0x55 is 01010101, which fills two
    // rows of a picture 8 wide.
    const std::vector<std::string> bit_rows = {"\xAA", "\x55"};
    gradient(8, 8).gifsave((dir / "ramp.gif").string().c_str());
    // For true colour (type 2) tRNS is one colour of three 16-bit samples, here black. No pixel in
    // these rows is black, yet the source must count as keyed: the chunk decides, not the pixels.
    write_file(dir / "key_rgb.png", png_file(2, 2, 2, rgb_rows, {{"tRNS", std::string(6, '\0')}}));
    write_file(dir / "key_grey.png",
               png_file(2, 2, 0, grey_rows, {{"tRNS", std::string(2, '\0')}}));
    write_file(dir / "plain_rgb.png", png_file(2, 2, 2, rgb_rows));
    // For a palette image (type 3) tRNS lists alpha values by entry: the single zero makes entry 0
    // transparent. That is no colour key, so keyed stays false.
    write_file(dir / "palette_trns.png",
               png_file(2, 2, 3, index_rows, {palette, {"tRNS", std::string(1, '\0')}}));
    write_file(dir / "untagged.tiff", grey_tiff_file(8, 2, 0, bit_rows));
    write_file(dir / "one_bit.tiff", grey_tiff_file(8, 2, 1, bit_rows));
    write_file(dir / "grey8.tiff", grey_tiff_file(2, 2, 8, grey_rows));
    const struct {
        const char* name;
        bool palette, bilevel, keyed;
    } cases[] = {
        {"key_rgb.png", false, false, true},    {"key_grey.png", false, false, true},
        {"plain_rgb.png", false, false, false}, {"palette_trns.png", true, false, false},
        {"untagged.tiff", false, true, false},  {"one_bit.tiff", false, true, false},
        {"grey8.tiff", false, false, false},    {"ramp.gif", true, false, false},
    };
    for (const auto& c : cases) {
        const SourceInfo info = identify_source((dir / c.name).string());
        EXPECT_EQ(info.palette, c.palette) << c.name;
        EXPECT_EQ(info.bilevel, c.bilevel) << c.name;
        EXPECT_EQ(info.keyed, c.keyed) << c.name;
    }
}

}  // namespace
}  // namespace tolvane
