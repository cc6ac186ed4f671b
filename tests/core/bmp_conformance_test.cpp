// The BMP decoder against ImageMagick's, the reader the program used before and still the most
// complete one at hand: every variant ImageMagick writes, and those made here byte by byte, decode
// to the same pixels. Where ImageMagick refuses a file that is whole (an early end of bitmap, 2-bit
// pixels, BI_ALPHABITFIELDS), the file decodes as its equivalent that ImageMagick reads.

#include "bmp_files.h"
#include "core/formats/own_output.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

using vips::VImage;

// Decodes each BMP through the program's own decoder in ours() and compares the result with a
// reference in expect_same_pixels(). The files come from ImageMagick's convert, from
// handmade_variants(), and from pairs of recipes that spell one picture in two ways. theirs()
// gives the reference through libvips' ImageMagick loader; for the pairs it is the second file,
// itself held against theirs() where that loader exists. The last test works out its expected
// values from the stored bits instead. The first two tests skip where the ImageMagick parts they
// need are not at hand.
bool magick_reads() {
    // libvips registers its operation classes as it starts, so in a process that had not started
    // it the lookup would find nothing.
    ensure_vips_started();
    return vips_type_find("VipsOperation", "magickload") != 0;
}

// Takes exit status 0 from the shell as proof that the command exists. It is apart from
// magick_reads() because the handmade files need the loader but not the command.
bool magick_writes() {
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

// Through libvips' loaders as a run allows them: the program's own BMP decoder.
VImage ours(const fs::path& path) {
    const VImage image = load(path);
    // If another loader had picked up the file, the pixels could still match and the comparison
    // would say nothing of the program's decoder.
    EXPECT_EQ(image.get_string("vips-loader"), std::string("bmpload")) << path;
    return image;
}

VImage theirs(const fs::path& path) {
    return with_loader_allowed("VipsForeignLoadMagick", [&] {
        // libvips evaluates lazily, so copy_memory() decodes all the pixels here, inside the call
        // that allows the loader, and not when they are first compared.
        return VImage::magickload(path.string().c_str()).copy_memory();
    });
}

// Pixel for pixel; for channels stored in fewer than 8 bits (`bits`, one per band), on the bits
// stored: ImageMagick fills the bits below a 4- or 6-bit channel, or a 1-bit alpha, with zeros (a
// 4-bit 15 becomes 240, an opaque 1-bit alpha 128), where the decoder repeats them (255).
void expect_same_pixels(const VImage& a, const VImage& b, const std::string& what,
                        std::vector<int> bits = {8, 8, 8, 8}) {
    // A fatal failure returns from this function alone, so the caller goes on to its next case.
    // The arithmetic below pairs the images band by band and needs equal shapes.
    ASSERT_EQ(a.width(), b.width()) << what;
    ASSERT_EQ(a.height(), b.height()) << what;
    ASSERT_EQ(a.bands(), b.bands()) << what;
    ASSERT_EQ(a.format(), VIPS_FORMAT_UCHAR) << what;
    for (int band = 0; band < a.bands(); ++band) {
        // A 4-bit channel drops 4 bits: 255 >> 4 and 240 >> 4 are both 15. A 1-bit alpha drops 7,
        // so 255 and 128 both become 1. at() throws if there are fewer entries than bands.
        const int dropped = 8 - bits.at(size_t(band));
        const VImage stored_a = a.extract_band(band).cast(VIPS_FORMAT_INT) >> dropped;
        const VImage stored_b = b.extract_band(band).cast(VIPS_FORMAT_INT) >> dropped;
        EXPECT_EQ((stored_a - stored_b).abs().max(), 0) << what << ", band " << band;
    }
}

struct Declared {
    uint32_t header_size;
    unsigned bits;
    uint32_t compression;
};

// Reads fields at fixed offsets behind the 14-byte file header. A 12-byte info header has a 16-bit
// width and height, which puts the bit count at 14 + 4 + 2 + 2 + 2 = 24, and it has no compression
// field, so 0 stands for it. The larger headers have 32-bit ones, hence 14 + 4 + 4 + 4 + 2 = 28.
Declared declared_by(const std::string& file) {
    // char may be signed: without the cast a byte of 0xFF would widen to 0xFFFFFFFF and swamp the
    // bytes joined to it.
    const auto byte = [&](size_t at) { return uint32_t(static_cast<unsigned char>(file.at(at))); };
    const auto u16 = [&](size_t at) { return byte(at) | byte(at + 1) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const uint32_t size = u32(14);
    return size == 12 ? Declared{size, u16(24), 0} : Declared{size, u16(28), u32(30)};
}

// Odd sizes, so that every row is padded; colours that change along both axes, so that rows in
// the wrong order or pixels shifted show.
VImage picture_with_alpha() {
    const VImage rgb = gradient(37, 23);
    // The last column gives 36 * 7 = 252, so alpha fits a byte without wrapping and differs in
    // every column.
    const VImage alpha = (VImage::xyz(37, 23).extract_band(0) * 7).cast(VIPS_FORMAT_UCHAR);
    return rgb.bandjoin(alpha).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

TEST(BmpConformance, WhatImageMagickWritesDecodesAsImageMagickReadsIt) {
    if (!magick_reads() || !magick_writes())
        GTEST_SKIP() << "ImageMagick's convert and libvips' magickload are the reference";
    const TempDir dir;
    gradient(37, 23).pngsave((dir / "rgb.png").string().c_str());
    picture_with_alpha().pngsave((dir / "rgba.png").string().c_str());
    const struct {
        const char* source;
        const char* arguments;
        Declared declared;
        // One entry per band, so three for RGB565, which has no alpha. A case that gives none is
        // compared on all eight bits; RGB555 is one, so there both decoders must widen five bits
        // to the same byte.
        std::vector<int> bits = {8, 8, 8, 8};
    } cases[] = {
        {"rgb.png", "bmp:", {124, 24, 0}},
        {"rgb.png", "bmp3:", {40, 24, 0}},
        {"rgb.png", "bmp2:", {12, 24, 0}},
        {"rgb.png", "-type palette -compress None bmp3:", {40, 8, 0}},
        {"rgb.png", "-type palette bmp3:", {40, 8, 1}},
        {"rgb.png", "-type palette bmp:", {124, 8, 1}},
        {"rgb.png", "-type palette bmp2:", {12, 8, 0}},
        {"rgb.png", "-colors 16 -type palette -compress None bmp3:", {40, 4, 0}},
        {"rgb.png", "-colors 16 -type palette bmp:", {124, 4, 0}},
        {"rgb.png", "-monochrome bmp3:", {40, 1, 0}},
        {"rgb.png", "-monochrome bmp:", {108, 1, 0}},
        {"rgb.png", "-colorspace gray -type palette -compress None bmp3:", {40, 8, 0}},
        {"rgb.png", "-define bmp:subtype=RGB565 bmp:", {124, 16, 3}, {5, 6, 5}},
        {"rgb.png", "-define bmp:subtype=RGB555 bmp:", {124, 16, 3}},
        {"rgba.png", "-define bmp:subtype=ARGB4444 bmp:", {124, 16, 3}, {4, 4, 4, 4}},
        {"rgba.png", "-define bmp:subtype=ARGB1555 bmp:", {124, 16, 3}, {5, 5, 5, 1}},
        {"rgba.png", "bmp:", {124, 32, 3}},
        {"rgba.png", "-define bmp3:alpha=true bmp3:", {40, 32, 0}},
        {"rgba.png", "bmp3:", {40, 24, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path bmp = dir / ("case" + std::to_string(n++) + ".bmp");
        // The last argument names the variant, "bmp3:", and the file follows it.
        const std::string command = "convert '" + (dir / c.source).string() + "' " + c.arguments +
                                    "'" + bmp.string() + "' 2>/dev/null";
        SCOPED_TRACE(std::string(c.source) + " " + c.arguments);
        // Fatal for the whole test, since the header check below needs the file.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The set covers the variants it claims to.
        const Declared declared = declared_by(read_file(bmp));
        // Matching pixels would not show that convert ignored an option: a palette case written as
        // 24-bit could decode alike in both readers, but fails here on 24 against 8.
        EXPECT_EQ(declared.header_size, c.declared.header_size);
        EXPECT_EQ(declared.bits, c.declared.bits);
        EXPECT_EQ(declared.compression, c.declared.compression);
        expect_same_pixels(ours(bmp), theirs(bmp), c.arguments, c.bits);
    }
}

// Packs blue in the low byte, then green, then a constant red: bgr(2, 1) is 60 | 50 << 8 | 100 <<
// 16. The top byte stays zero for callers that add an alpha. Within 7 by 5 pixels neither product
// wraps, so each pixel has its own colour.
uint32_t bgr(int x, int r) {
    return uint32_t(x * 30 % 256) | uint32_t(r * 50 % 256) << 8 | 100u << 16;
}

// The variants written here, for the ImageMagick reads.
struct Handmade {
    const char* name;
    BmpRecipe recipe;
    std::vector<int> bits = {8, 8, 8, 8};
};

// In the value functions r is the row as stored: row 0 is the bottom of the picture when the
// height is positive and the top when it is negative.
std::vector<Handmade> handmade_variants() {
    const int w = 7, h = 5;
    // The remainder keeps the index inside the 256 palette entries: at x 6, row 4 the sum is 222 +
    // 44 = 266, which wraps to 10.
    const auto index8 = [](int x, int r) { return uint32_t((x * 37 + r * 11) % 256); };
    const auto argb = [](int x, int r) { return bgr(x, r) | uint32_t(x * 36) << 24; };
    const auto no_alpha = [](int x, int r) { return bgr(x, r); };
    // The one nonzero fourth byte is in the last pixel stored, x 6 of row 4, so a reader that
    // judged alpha by the first pixels or rows would miss it.
    const auto one_alpha = [&](int x, int r) {
        return bgr(x, r) | (x == 6 && r == 4 ? 9u << 24 : 0);
    };
    const std::string argb_masks = le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000);
    // The run-length cases are laid out for rows of 7. Where runs pass the end of a row, a run of
    // 9 and then nine absolute indices each hold two pixels too many, which shows whether both
    // readers treat the excess alike. In the RLE4 delta, three pixels and a move of 3 right and
    // one row on lead to x 6, where the run of two has room for one.
    return {
        {"top-down 24-bit", {w, -h, 24, 0, 40, "", "", 0, bmp_rows(w, h, 24, bgr)}},
        {"top-down 8-bit", {w, -h, 8, 0, 40, "", bmp_palette(256), 0, bmp_rows(w, h, 8, index8)}},
        {"OS/2 1.x 8-bit", {w, h, 8, 0, 12, "", bmp_palette(256, 3), 0, bmp_rows(w, h, 8, index8)}},
        {"OS/2 1.x 1-bit",
         {w, h, 1, 0, 12, "", bmp_palette(2, 3), 0,
          bmp_rows(w, h, 1, [](int x, int r) { return uint32_t(x + r) % 2; })}},
        {"OS/2 2.x 24-bit", {w, h, 24, 0, 64, "", "", 0, bmp_rows(w, h, 24, bgr)}},
        {"8-bit, 16 colours used",
         {w, h, 8, 0, 40, "", bmp_palette(16), 16,
          bmp_rows(w, h, 8, [](int x, int r) { return uint32_t(x + r) % 16; })}},
        {"16-bit BI_RGB",
         {w, h, 16, 0, 40, "", "", 0,
          bmp_rows(w, h, 16,
                   [](int x, int r) {
                       // The largest values are 24, 24 and 10, so each fits its five bits and none
                       // runs into the channel above.
                       return uint32_t(x * 4) << 10 | uint32_t(r * 6) << 5 | uint32_t(x + r);
                   })}},
        {"32-bit bitfields, blue high",
         {w, h, 32, 3, 40, le32(0xFF) + le32(0xFF00) + le32(0xFF0000), "", 0,
          bmp_rows(w, h, 32, argb)}},
        {"32-bit BI_RGB, fourth byte zero",
         {w, h, 32, 0, 40, "", "", 0, bmp_rows(w, h, 32, no_alpha)}},
        {"32-bit BI_RGB, alpha", {w, h, 32, 0, 40, "", "", 0, bmp_rows(w, h, 32, argb)}},
        {"32-bit BI_RGB, one pixel's alpha",
         {w, h, 32, 0, 40, "", "", 0, bmp_rows(w, h, 32, one_alpha)}},
        {"32-bit BI_RGB behind a V5 header",
         {w, h, 32, 0, 124, argb_masks, "", 0, bmp_rows(w, h, 32, argb)}},
        {"32-bit bitfields, alpha mask, zero alpha",
         {w, h, 32, 3, 124, argb_masks, "", 0, bmp_rows(w, h, 32, no_alpha)}},
        {"16-bit bitfields, 1-bit alpha mask",
         {w, h, 16, 3, 56, le32(0x7C00) + le32(0x3E0) + le32(0x1F) + le32(0x8000), "", 0,
          bmp_rows(w, h, 16,
                   [](int x, int r) { return uint32_t(x * 4 + r) | (x % 2 ? 0x8000u : 0); })},
         {5, 5, 5, 1}},
        {"RLE8",
         {w, h, 8, 1, 40, "", bmp_palette(256), 0,
          bmp_codes({7, 7, 0, 0, 7, 8, 0, 0, 7, 9, 0, 0, 7, 10, 0, 0, 7, 11, 0, 0, 0, 1})}},
        {"RLE8, absolute runs and a delta",
         {w, h, 8, 1, 40, "", bmp_palette(256), 0,
          bmp_codes({3, 5, 0, 2, 2, 0,  2, 9, 0, 0,        // a run, two skipped, a run
                     0, 3, 1, 2, 3, 0,  4, 4, 0, 0,        // three absolute (padded), a run
                     0, 7, 9, 8, 7, 6,  5, 4, 3, 0, 0, 0,  // seven absolute
                     7, 9, 0, 0, 7, 10, 0, 1})}},
        {"RLE8, early ends of line",
         {w, h, 8, 1, 40, "", bmp_palette(256), 0,
          bmp_codes({3, 5, 0, 0, 7, 7, 0, 0, 1, 7, 0, 0, 7, 7, 0, 0, 7, 10, 0, 1})}},
        {"RLE8, no end of bitmap",
         {w, h, 8, 1, 40, "", bmp_palette(256), 0,
          bmp_codes({7, 1, 0, 0, 7, 2, 0, 0, 7, 3, 0, 0, 7, 4, 0, 0, 7, 5, 0, 0})}},
        {"RLE8, runs past the end of a row",
         {w, h, 8, 1, 40, "", bmp_palette(256), 0,
          bmp_codes({9, 5, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7,  8, 9,
                     0, 0, 0, 7, 7, 0, 0, 7, 8, 0, 0, 7, 10, 0, 1})}},
        {"RLE4",
         {w, h, 4, 2, 40, "", bmp_palette(16), 0,
          bmp_codes({7, 0x12, 0,    0, 0, 5, 0x34, 0x56, 0x70, 0, 2,    0xAB, 0,
                     0, 7,    0x9F, 0, 0, 3, 0xCD, 0,    0,    7, 0xE1, 0,    1})}},
        {"RLE4, a delta",
         {w, h, 4, 2, 40, "", bmp_palette(16), 0,
          bmp_codes(
              {3, 0x12, 0, 2, 3, 1, 2, 0x77, 0, 0, 7, 0x45, 0, 0, 7, 0x67, 0, 0, 7, 0x89, 0, 1})}},
    };
}

TEST(BmpConformance, HandMadeVariantsDecodeAsImageMagickReadsThem) {
    if (!magick_reads())
        GTEST_SKIP() << "libvips' magickload is the reference";
    const TempDir dir;
    int n = 0;
    for (const Handmade& variant : handmade_variants()) {
        const fs::path bmp = dir / ("case" + std::to_string(n++) + ".bmp");
        write_file(bmp, bmp_file(variant.recipe));
        expect_same_pixels(ours(bmp), theirs(bmp), variant.name, variant.bits);
    }
}

// The pixels of an RLE8 image whose every row is written out: index 0 where the codes of the
// other file skip pixels.
TEST(BmpConformance, WholeFilesImageMagickRefusesDecodeAsTheirEquivalents) {
    const TempDir dir;
    const int w = 7, h = 5;
    // Entry 0 is blue 0, green 13, red 255, so a decoder that left skipped pixels black would
    // differ from an equivalent that writes index 0 there.
    const std::string palette = bmp_palette(256);
    const auto indices = [](int x, int r) { return uint32_t(x + 3 * r) % 4; };
    const std::string argb_masks = le32(0xFF0000) + le32(0xFF00) + le32(0xFF) + le32(0xFF000000);
    const auto argb = [](int x, int r) { return bgr(x, r) | uint32_t(x * 36) << 24; };
    // In the first pair the file stops after 3 pixels of its third row; the equivalent adds 4 of
    // index 0 and two more rows of 7. In the second, the delta goes from x 0 of row 1 to x 1 of
    // row 4, so the equivalent fills rows 1 to 3 with index 0 and writes the last as 1 + 2 + 4
    // pixels.
    const struct {
        const char* what;
        BmpRecipe file;
        BmpRecipe equivalent;
    } cases[] = {
        {"an end of bitmap after two rows and a half",
         {w, h, 8, 1, 40, "", palette, 0, bmp_codes({7, 5, 0, 0, 7, 6, 0, 0, 3, 9, 0, 1})},
         {w, h, 8, 1, 40, "", palette, 0,
          bmp_codes({7, 5, 0, 0, 7, 6, 0, 0, 3, 9, 4, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 1})}},
        {"a delta to the last row, then an end of bitmap",
         {w, h, 8, 1, 40, "", palette, 0, bmp_codes({7, 5, 0, 0, 0, 2, 1, 3, 2, 50, 0, 1})},
         {w, h, 8, 1, 40, "", palette, 0,
          bmp_codes({7, 5, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 1, 0, 2, 50, 4, 0, 0, 1})}},
        {"the last row without an end of line or of bitmap",
         {w, h, 8, 1, 40, "", palette, 0,
          bmp_codes({7, 1, 0, 0, 7, 2, 0, 0, 7, 3, 0, 0, 7, 4, 0, 0, 7, 5})},
         {w, h, 8, 1, 40, "", palette, 0,
          bmp_codes({7, 1, 0, 0, 7, 2, 0, 0, 7, 3, 0, 0, 7, 4, 0, 0, 7, 5, 0, 1})}},
        {"2-bit palette indices",
         {w, h, 2, 0, 40, "", bmp_palette(4), 0, bmp_rows(w, h, 2, indices)},
         {w, h, 8, 0, 40, "", bmp_palette(4), 4, bmp_rows(w, h, 8, indices)}},
        {"BI_ALPHABITFIELDS after a 40-byte header",
         {w, h, 32, 6, 40, argb_masks, "", 0, bmp_rows(w, h, 32, argb)},
         {w, h, 32, 3, 124, argb_masks, "", 0, bmp_rows(w, h, 32, argb)}},
    };
    for (const auto& c : cases) {
        write_file(dir / "file.bmp", bmp_file(c.file));
        write_file(dir / "equivalent.bmp", bmp_file(c.equivalent));
        const VImage equivalent = ours(dir / "equivalent.bmp");
        expect_same_pixels(ours(dir / "file.bmp"), equivalent, c.what);
        // Ties the equivalent to ImageMagick, so that two files decoded wrongly in the same way do
        // not pass. Without the loader the pair is still compared with each other.
        if (magick_reads())
            expect_same_pixels(equivalent, theirs(dir / "equivalent.bmp"), c.what);
    }
}

// Channels of fewer than 8 bits reach the whole range: a 4-bit value v is v * 17, a 1-bit alpha
// is 0 or 255.
TEST(BmpConformance, NarrowChannelsSpanTheWholeRange) {
    const TempDir dir;
    const auto nibbles = [](int x, int r) {
        // Over the 8 by 2 pixels this runs through 0 to 15 once each.
        const uint32_t v = uint32_t(x + 8 * r) % 16;
        // From the top nibble down: alpha, red, green, blue, as in the masks below. At x 3, row 1,
        // v is 11 and the pixel 0xB4BF, which decodes to red 68, green 187, blue 255, alpha 187.
        return v << 12 | (15 - v) << 8 | v << 4 | uint32_t(x % 2) * 15;
    };
    const auto one_bit_alpha = [](int x, int r) {
        return uint32_t(x + r) % 32 << 10 | 31u << 5 | uint32_t(x % 2) << 15;
    };
    write_file(dir / "4444.bmp",
               bmp_file({8, 2, 16, 3, 56, le32(0x0F00) + le32(0x00F0) + le32(0x000F) + le32(0xF000),
                         "", 0, bmp_rows(8, 2, 16, nibbles)}));
    write_file(dir / "1555.bmp",
               bmp_file({8, 2, 16, 3, 56, le32(0x7C00) + le32(0x03E0) + le32(0x001F) + le32(0x8000),
                         "", 0, bmp_rows(8, 2, 16, one_bit_alpha)}));
    const VImage a = ours(dir / "4444.bmp");
    const VImage b = ours(dir / "1555.bmp");
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int stored_row = 1 - y;  // bottom-up
            const uint32_t v = nibbles(x, stored_row);
            const std::vector<double> expected = {double((v >> 8 & 15) * 17),
                                                  double((v >> 4 & 15) * 17), double((v & 15) * 17),
                                                  double((v >> 12) * 17)};
            EXPECT_EQ(pixel(a, x, y), expected) << x << "," << y;
            const std::vector<double> got = pixel(b, x, y);
            // Green is stored as 31 throughout. Filling the low bits with zeros would give 31 << 3
            // = 248 here, and 128 for a set alpha below.
            EXPECT_EQ(got.at(1), 255) << x << "," << y;
            EXPECT_EQ(got.at(3), x % 2 ? 255 : 0) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
