/*
 * Runs whole conversions and checks what lands in the output folder: size, colours, alpha, format,
 * metadata, and the error text when a file fails. A typical test writes its sources into src,
 * changes the settings, converts by name through convert or failure_of, and reads the result back
 * through output. Settings stay in force for the rest of a test, so a later conversion inherits
 * what earlier ones set, and one that writes the same output name again needs overwriting turned
 * on or it is skipped. A few tests go below that path, to the padding step, the Rendering or a
 * conversion between chosen folders.
 */
#include "core/image_conversion.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

using Conversion = ConversionTest;

// Vertical stripes of two colours, one pixel each.
VImage stripes(int width, int height) {
    // Band 0 of xyz is the x coordinate, so its remainder by 2 runs 0, 1, 0, 1 along a row and the
    // product 0, 255, 0, 255. With the inverse as third band, even columns are blue and odd ones
    // red.
    const VImage x = VImage::xyz(width, height).extract_band(0);
    const VImage on = x.remainder_const({2}) * 255;
    // Arithmetic in libvips widens the pixel type, so the joined bands are cast back to 8 bits and
    // marked as sRGB.
    return on.bandjoin(VImage::black(width, height))
        .bandjoin(255 - on)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Red, transparent on the left half and opaque on the right.
VImage half_transparent(int width, int height) {
    // The width has to be even: the opaque part starts at width / 2 and is width / 2 wide, so at
    // width 5 it would cover columns 2 and 3 and leave column 4 transparent.
    return solid(width, height, {255, 0, 0, 0})
        .insert(solid(width / 2, height, {255, 0, 0, 255}), width / 2, 0);
}

TEST_F(Conversion, ResizesByEachMode) {
    gradient(101, 3).pngsave((src / "thin.png").string().c_str());
    gradient(400, 300).pngsave((src / "wide.png").string().c_str());
    // Percent rounds down: half of 101 x 3 is 50.5 x 1.5, which gives 50 x 1. Fit takes the
    // smaller scale: 192/400 is 0.48 and 108/300 is 0.36, so 400 x 300 becomes 144 x 108. An
    // unknown mode keeps the size, as none does.
    const struct {
        const char* mode;
        const char* source;
        int width, height;
    } cases[] = {
        {"percent", "thin.png", 50, 1},  {"fit", "wide.png", 144, 108},
        {"pad", "wide.png", 30, 30},     {"none", "wide.png", 400, 300},
        {"other", "wide.png", 400, 300},
    };
    settings.set_percent("50");
    settings.set_max_width("192");
    settings.set_max_height("108");
    settings.set_exact_width("30");
    settings.set_exact_height("30");
    settings.set_out_format("png");
    // Four of the cases write the same wide.png; without overwriting, the second of them would be
    // skipped.
    settings.set_overwrite(true);
    for (const auto& c : cases) {
        settings.set_mode(c.mode);
        ASSERT_EQ(convert(c.source), Outcome::ok) << c.mode;
        const VImage out = output(std::string(c.source));
        EXPECT_EQ(out.width(), c.width) << c.mode;
        EXPECT_EQ(out.height(), c.height) << c.mode;
    }
}

// The small image would have to grow to fill the box, so it keeps its size. The big one scales by
// 108/2999, about 0.036, and 4001 times that is 144.08, hence 144 x 108. A reduction by a whole
// factor while decoding must not shift that result.
TEST_F(Conversion, FitNeverEnlargesAndBigJpegsReachTheExactSize) {
    gradient(100, 50).jpegsave((src / "small.jpg").string().c_str());
    gradient(4001, 2999).jpegsave((src / "big.jpg").string().c_str());  // reduced while decoding
    settings.set_mode("fit");
    settings.set_max_width("192");
    settings.set_max_height("108");
    ASSERT_EQ(convert("small.jpg"), Outcome::ok);
    EXPECT_EQ(output("small.jpg").width(), 100);
    ASSERT_EQ(convert("big.jpg"), Outcome::ok);
    const VImage big = output("big.jpg");
    EXPECT_EQ(big.width(), 144);
    EXPECT_EQ(big.height(), 108);
    // The ramp survives the reduction: the left edge is dark in red, the right edge bright.
    EXPECT_LT(pixel(big, 2, 54)[0], 30);
    EXPECT_GT(pixel(big, 141, 54)[0], 225);
}

TEST_F(Conversion, PadCentresTheImageOnTheBackgroundColour) {
    // Pad does enlarge, unlike fit. The canvas is left at its default of 1080 x 1080, so 200 x 100
    // grows by 5.4 to 1080 x 540. The 540 rows left over are split into 270 above and 270 below.
    solid(200, 100, {0, 0, 255}).pngsave((src / "blue.png").string().c_str());
    settings.set_mode("pad");
    settings.set_out_format("png");
    settings.set_bg_color("#00ff00");
    ASSERT_EQ(convert("blue.png"), Outcome::ok);
    const VImage out = output("blue.png");
    ASSERT_EQ(out.width(), 1080);
    ASSERT_EQ(out.height(), 1080);
    ASSERT_EQ(out.bands(), 3);
    // The four samples sit on both sides of each edge: the image covers rows 270 to 809. Exact
    // colours can be expected because PNG is lossless.
    EXPECT_EQ(pixel(out, 540, 269), (std::vector<double>{0, 255, 0}));
    EXPECT_EQ(pixel(out, 540, 270), (std::vector<double>{0, 0, 255}));
    EXPECT_EQ(pixel(out, 540, 809), (std::vector<double>{0, 0, 255}));
    EXPECT_EQ(pixel(out, 540, 810), (std::vector<double>{0, 255, 0}));
}

TEST_F(Conversion, PadRoundsHalvesToEvenAndOffsetsDown) {
    Picture picture{solid(5, 10, {0, 0, 0}), false, false};
    settings.set_bg_color("#FFFFFF");
    // The scale is 0.5, the smaller of 3/5 and 5/10, so the width is 2.5 and rounds to the even 2.
    // The one spare column gives an offset of 0.5, cut to 0: columns 0 and 1 are image and column
    // 2 is background. Rounding up to 3 would leave no background at all.
    const VImage out = _resize_with_padding(picture, 3, 5, settings).copy_memory();
    ASSERT_EQ(out.width(), 3);
    ASSERT_EQ(out.height(), 5);
    EXPECT_EQ(pixel(out, 0, 2), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(pixel(out, 1, 2), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(pixel(out, 2, 2), (std::vector<double>{255, 255, 255}));
}

TEST_F(Conversion, TransparencyIsFlattenedForJpegAndKeptOtherwise) {
    half_transparent(40, 20).pngsave((src / "t.png").string().c_str());
    settings.set_mode("none");
    settings.set_bg_color("#0000FF");
    settings.set_out_format("jpg");
    ASSERT_EQ(convert("t.png"), Outcome::ok);
    const VImage jpeg = output("t.jpg");
    EXPECT_EQ(jpeg.bands(), 3);
    // Samples well away from the edge at column 20, with some tolerance, because JPEG is lossy and
    // blurs colours across a sharp boundary.
    const auto left = pixel(jpeg, 5, 10), right = pixel(jpeg, 35, 10);
    EXPECT_LT(left[0], 20);
    EXPECT_GT(left[2], 235);  // the background shows where the source was transparent
    EXPECT_GT(right[0], 235);
    EXPECT_LT(right[2], 20);

    for (const char* format : {"png", "webp"}) {
        settings.set_out_format(format);
        ASSERT_EQ(convert("t.png"), Outcome::ok);
        const VImage out = output(std::string("t.") + format);
        ASSERT_EQ(out.bands(), 4) << format;
        // Alpha is compared exactly, for WebP too, although its colours may be lossy.
        EXPECT_EQ(pixel(out, 5, 10)[3], 0) << format;
        EXPECT_EQ(pixel(out, 35, 10)[3], 255) << format;
    }
}

TEST_F(Conversion, WebpKeepsTheAlphaLevels) {
    // The alpha equals the column number, so the 256 columns cover every 8-bit level once per row.
    const VImage ramp = VImage::xyz(256, 8).extract_band(0).cast(VIPS_FORMAT_UCHAR);
    solid(256, 8, {40, 90, 200})
        .extract_band(0, VImage::option()->set("n", 3))
        .bandjoin(ramp)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave((src / "ramp.png").string().c_str());
    settings.set_mode("none");
    settings.set_out_format("webp");
    ASSERT_EQ(convert("ramp.png"), Outcome::ok);
    const VImage alpha = output("ramp.webp").extract_band(3).cast(VIPS_FORMAT_INT);
    // The maximum is taken over the whole picture, so a single level that is off by more than two
    // fails the test.
    EXPECT_LE((alpha - ramp.cast(VIPS_FORMAT_INT)).abs().max(), 2);
}

TEST_F(Conversion, AnOpaqueAlphaIsResampledAsIfAbsent) {
    // Opaque everywhere: the colour comes out as from the same pixels without alpha, within one
    // level, and the alpha stays opaque.
    const VImage rgb = gradient(600, 400);
    rgb.pngsave((src / "flat.png").string().c_str());
    // Adds a constant fourth band of 255, so the colour bands stay identical to those of flat.png.
    rgb.bandjoin_const({255}).pngsave((src / "opaque.png").string().c_str());
    // One pixel not quite opaque is real transparency.
    rgb.bandjoin_const({255})
        .insert(solid(1, 1, {0, 0, 0, 254}), 10, 10)
        .pngsave((src / "almost.png").string().c_str());
    settings.set_mode("fit");
    settings.set_max_width("150");
    settings.set_max_height("150");
    settings.set_out_format("png");
    for (const char* name : {"flat.png", "opaque.png", "almost.png"})
        ASSERT_EQ(convert(name), Outcome::ok) << name;
    const VImage flat = output("flat.png").cast(VIPS_FORMAT_INT);
    const VImage opaque = output("opaque.png");
    ASSERT_EQ(opaque.bands(), 4);
    EXPECT_EQ(opaque.extract_band(3).min(), 255);
    // Both images are compared as signed integers, and the largest difference over all pixels and
    // the three colour bands may be 1.
    EXPECT_LE((opaque.extract_band(0, VImage::option()->set("n", 3)).cast(VIPS_FORMAT_INT) - flat)
                  .abs()
                  .max(),
              1);

    // Builds a Rendering without writing an output, just to read the flag it sets on its picture.
    // The guards are optional; with null no memory budget applies.
    const auto opaque_alpha_of = [&](const char* name, const FileGuards* guards) {
        const Rendering rendering(settings, src.str(), name, nullptr, guards);
        return rendering.picture().opaque_alpha;
    };
    EXPECT_TRUE(opaque_alpha_of("opaque.png", nullptr));
    EXPECT_FALSE(opaque_alpha_of("almost.png", nullptr));
    // Without an alpha band there is nothing to be opaque, so the flag is false here too.
    EXPECT_FALSE(opaque_alpha_of("flat.png", nullptr));
    // The decoded image is held for the check only where the budget has room for it as well.
    solid(2000, 2000, {90, 120, 30, 255}).pngsave((src / "large.png").string().c_str());
    MemoryBudget roomy(uint64_t(1) << 30);
    MemoryBudget tight(70u << 20);  // the file's estimate (about 66 MiB), not its 16 MB of pixels
    // The guards hold pointers to the budgets, which must therefore outlive them. The pixels take
    // 2000 x 2000 x 4 bytes, about 15 MiB; with the estimate of 66 MiB that makes some 81 MiB,
    // which fits in 1 GiB but not in 70 MiB.
    const FileGuards with_room{.memory = &roomy}, without_room{.memory = &tight};
    EXPECT_TRUE(opaque_alpha_of("large.png", &with_room));
    // False although each pixel is opaque: the flag means that opacity was checked and found, so
    // false must not be read as proof of transparency.
    EXPECT_FALSE(opaque_alpha_of("large.png", &without_room));
}

TEST_F(Conversion, ResamplingAlphaBringsNoFringe) {
    // Transparent pixels are black: unpremultiplied filtering would darken the edge.
    solid(16, 16, {0, 0, 0, 0})
        .insert(solid(8, 16, {255, 255, 255, 255}), 8, 0)
        .pngsave((src / "edge.png").string().c_str());
    // The mode is left at its default, which is percent: 16 x 16 becomes 48 x 48, and row 24 below
    // runs through the middle, across the edge.
    settings.set_percent("300");
    settings.set_out_format("png");
    ASSERT_EQ(convert("edge.png"), Outcome::ok);
    const VImage out = output("edge.png");
    for (int x = 0; x < out.width(); ++x) {
        const auto p = pixel(out, x, 24);
        // Colour is looked at where alpha is above 8. In nearly transparent pixels it is divided
        // back out of very few levels, so rounding alone can move it far from white. Elsewhere
        // white must stay near 255, since black mixed in from the transparent side would pull it
        // down.
        if (p[3] > 8) {
            EXPECT_GT(p[0], 240) << "x " << x << " alpha " << p[3];
        }
    }
}

TEST_F(Conversion, PaletteAndBilevelSourcesAreResampledByNearestNeighbour) {
    stripes(8, 8).gifsave((src / "stripes.gif").string().c_str());
    const VImage grey = VImage::xyz(8, 8).extract_band(0).remainder_const({2}) * 255;
    // One band of 0 and 255 saved at one bit per pixel makes this the bilevel source, while the
    // GIF is the palette one.
    grey.cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
        .pngsave((src / "bits.png").string().c_str(), VImage::option()->set("bitdepth", 1));
    // 350 percent of 8 is 28. The factor is not whole, so source pixels cannot all grow to equal
    // blocks, and a smoothing filter would show up as values in between.
    settings.set_percent("350");
    settings.set_out_format("png");
    for (const char* name : {"stripes.gif", "bits.png"}) {
        ASSERT_EQ(convert(name), Outcome::ok);
    }
    const VImage palette = output("stripes.png");
    EXPECT_EQ(palette.width(), 28);
    EXPECT_EQ(palette.bands(), 4);  // a palette source becomes true colour with alpha
    const VImage bits = output("bits.png");
    for (const VImage& img : {palette, bits}) {
        const VImage first = img.extract_band(0);
        // Only the two source values: no filtered value in between.
        EXPECT_EQ(((first > 0) & (first < 255)).max(), 0);
    }
    // The same stripes as true colour are filtered.
    stripes(8, 8).pngsave((src / "rgb.png").string().c_str());
    ASSERT_EQ(convert("rgb.png"), Outcome::ok);
    const VImage filtered = output("rgb.png").extract_band(0);
    // Here a maximum of 255 means that at least one value in between exists. This shows that the
    // check above can tell the two kinds of resampling apart.
    EXPECT_EQ(((filtered > 0) & (filtered < 255)).max(), 255);
}

TEST_F(Conversion, KeepWritesEachFileInItsOwnFormat) {
    stripes(8, 8).gifsave((src / "anim.GIF").string().c_str());
    gradient(20, 10).tiffsave((src / "scan.tiff").string().c_str());
    gradient(20, 10).webpsave((src / "w.webp").string().c_str());
    save_bmp(gradient(20, 10), src / "bm.bmp");
    gradient(20, 10).jpegsave((src / "photo.JPEG").string().c_str());
    settings.set_mode("none");
    settings.set_out_format("keep");
    // The blanks around the suffix are dropped: the outputs are named anim_web.gif and so on. The
    // extension comes from the format and not from the source name, so .GIF turns into .gif and
    // .JPEG into .jpg.
    settings.set_suffix(" _web ");
    const struct {
        const char* source;
        const char* output;
        const char* loader;
    } cases[] = {
        {"anim.GIF", "anim_web.gif", "gifload"},     {"scan.tiff", "scan_web.tiff", "tiffload"},
        {"w.webp", "w_web.webp", "webpload"},        {"bm.bmp", "bm_web.bmp", "bmpload"},
        {"photo.JPEG", "photo_web.jpg", "jpegload"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(convert(c.source), Outcome::ok) << c.source;
        const VImage out = output(c.output);
        // The field names the loader that read the output back, so the check covers more than the
        // file name.
        EXPECT_EQ(out.get_string("vips-loader"), std::string(c.loader)) << c.output;
    }
}

TEST_F(Conversion, SkipsOrReplacesExistingOutputs) {
    // The two sources differ in width, 10 against 12, so the width of a.jpg tells which of them it
    // came from.
    solid(10, 10, {255, 0, 0}).pngsave((src / "a.png").string().c_str());
    solid(12, 12, {0, 0, 255}).jpegsave((src / "a.jpg").string().c_str());
    settings.set_mode("none");
    // Both sources give a.jpg: the one converted later is skipped...
    ASSERT_EQ(convert("a.png"), Outcome::ok);
    EXPECT_EQ(convert("a.jpg"), Outcome::skipped);
    EXPECT_EQ(output("a.jpg").width(), 10);
    // ...or replaces the earlier output when overwriting.
    settings.set_overwrite(true);
    ASSERT_EQ(convert("a.jpg"), Outcome::ok);
    EXPECT_EQ(output("a.jpg").width(), 12);
    // A folder in the way counts as an existing output too.
    std::filesystem::create_directory(dst / "b.jpg");
    solid(4, 4, {0, 0, 0}).pngsave((src / "b.png").string().c_str());
    settings.set_overwrite(false);
    EXPECT_EQ(convert("b.png"), Outcome::skipped);
    settings.set_overwrite(true);
    // Overwriting replaces files, not folders: the conversion has to fail with a message and must
    // not report success.
    EXPECT_FALSE(failure_of("b.png").empty());
}

TEST_F(Conversion, DestinationEqualToTheSourceFolder) {
    gradient(40, 20).pngsave((src / "a.png").string().c_str());
    const std::string before = read_file(src / "a.png");
    settings.set_out_format("keep");
    // Calls the conversion directly, because source and destination are the same folder here. With
    // keep, a.png is its own output, so it already exists and is skipped.
    EXPECT_EQ(_process_one(settings, src.str(), src.str(), "a.png"), Outcome::skipped);
    EXPECT_EQ(read_file(src / "a.png"), before);
    settings.set_overwrite(true);
    EXPECT_EQ(_process_one(settings, src.str(), src.str(), "a.png"), Outcome::ok);
    // The default of 50 percent halves the width of 40, which shows that the source itself was
    // replaced by its output.
    EXPECT_EQ(load(src / "a.png").width(), 20);
    EXPECT_EQ(src.names(), std::vector<std::string>{"a.png"});  // no temporary file left
}

TEST_F(Conversion, OrientationIsAppliedBeforeResizing) {
    VImage turned = gradient(40, 20).copy();
    // Orientation 6 means the stored picture must be turned by a quarter to be upright: 40 x 20
    // stored is 20 x 40 upright, and 50 percent of that is 10 x 20.
    turned.set("orientation", 6);
    turned.jpegsave((src / "phone.jpg").string().c_str());
    settings.set_percent("50");
    ASSERT_EQ(convert("phone.jpg"), Outcome::ok);
    const VImage out = output("phone.jpg");
    EXPECT_EQ(out.width(), 10);
    EXPECT_EQ(out.height(), 20);
    // The encoder writes a fresh EXIF block of its own; it must not say "turn me" again.
    EXPECT_TRUE(out.get_typeof("orientation") == 0 || out.get_int("orientation") == 1);

    settings.set_mode("fit");
    settings.set_max_width("100");
    // The limits apply to the upright picture: 10/40 is 0.25, which gives 5 x 10. Fitting the
    // stored 40 x 20 instead would scale by 0.5 and end at another width.
    settings.set_max_height("10");
    settings.set_overwrite(true);
    ASSERT_EQ(convert("phone.jpg"), Outcome::ok);
    EXPECT_EQ(output("phone.jpg").width(), 5);  // the upright 20 x 40 fits by its height
}

TEST_F(Conversion, KeepsTheColourProfileAndDropsOtherMetadata) {
    // The transform from sRGB to sRGB is there to attach a profile to the image; copy then gives
    // an image whose metadata can be changed.
    VImage tagged = gradient(20, 10)
                        .icc_transform("srgb", VImage::option()->set("input_profile", "srgb"))
                        .copy();
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>secret place</x:xmpmeta>";
    vips_image_set_blob_copy(tagged.get_image(), "xmp-data", xmp.data(), xmp.size());
    // libvips keeps EXIF text as the value followed by its type, component count and size in
    // brackets. The 9 counts the eight characters and the closing zero byte.
    tagged.set("exif-ifd0-Artist", "Jane Roe (Jane Roe, ASCII, 9 components, 9 bytes)");
    tagged.jpegsave((src / "tagged.jpg").string().c_str());
    // Checks that the source really carries both fields. If the encoder had dropped them, their
    // absence from the outputs below would prove nothing.
    ASSERT_NE(load(src / "tagged.jpg").get_typeof("xmp-data"), 0u);
    ASSERT_NE(load(src / "tagged.jpg").get_typeof("exif-ifd0-Artist"), 0u);
    settings.set_mode("none");
    for (const char* format : {"jpg", "webp", "png"}) {
        settings.set_out_format(format);
        settings.set_suffix(std::string("_") + format);
        ASSERT_EQ(convert("tagged.jpg"), Outcome::ok);
        const VImage out = output(std::string("tagged_") + format + "." + format);
        EXPECT_NE(out.get_typeof("icc-profile-data"), 0u) << format;
        EXPECT_EQ(out.get_typeof("xmp-data"), 0u) << format;
        EXPECT_EQ(out.get_typeof("exif-ifd0-Artist"), 0u) << format;
    }
}

TEST_F(Conversion, DamagedOrForeignContentFailsWithAClearMessage) {
    gradient(300, 300).jpegsave((src / "whole.jpg").string().c_str());
    gradient(300, 300).pngsave((src / "whole.png").string().c_str());
    const std::string jpeg = read_file(src / "whole.jpg"), png = read_file(src / "whole.png");
    write_file(src / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    write_file(src / "cut.png", png.substr(0, png.size() / 2));
    // Real images of kinds that are not accepted, under accepted extensions: an SVG here and a 2 x
    // 2 PPM with its 12 bytes of pixels below. The content decides, so both get the same message
    // as plain text.
    write_file(src / "vector.png",
               "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>");
    write_file(src / "netpbm.jpg", "P6\n2 2\n255\n............");
    write_file(src / "notes.jpg", "just some text");
    write_file(src / "empty.png", "");
    write_file(src / "signature.png", "\x89PNG\r\n\x1a\n");
    // These begin like a known format and fail later, so the test asks for some message without
    // fixing its wording.
    for (const char* name : {"cut.jpg", "cut.png", "signature.png"}) {
        EXPECT_FALSE(failure_of(name).empty()) << name;
    }
    for (const char* name : {"vector.png", "netpbm.jpg", "notes.jpg"}) {
        EXPECT_EQ(failure_of(name), "not a PNG, JPEG, BMP, WebP, TIFF or GIF image") << name;
    }
    EXPECT_EQ(failure_of("empty.png"), "empty file");
    EXPECT_TRUE(dst.names().empty());  // nothing half-written
}

TEST_F(Conversion, AnExistingOutputIsSkippedFromTheHeaderAlone) {
    gradient(300, 300).jpegsave((src / "whole.jpg").string().c_str());
    gradient(300, 300).pngsave((src / "whole.png").string().c_str());
    const std::string jpeg = read_file(src / "whole.jpg"), png = read_file(src / "whole.png");
    // Pixel data cut short behind a valid header: only a decode can tell.
    write_file(src / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    write_file(src / "cut.png", png.substr(0, png.size() / 2));
    write_file(src / "notes.jpg", "just some text");
    // Puts an output in the way of each source. cut.jpg and cut.png share the name cut.jpg, which
    // is simply written twice.
    for (const char* name : {"cut.jpg", "cut.png", "notes.jpg"})
        solid(2, 2, {0, 0, 0})
            .jpegsave(
                (dst / (std::filesystem::path(name).stem().string() + ".jpg")).string().c_str());
    EXPECT_EQ(convert("cut.jpg"), Outcome::skipped);
    EXPECT_EQ(convert("cut.png"), Outcome::skipped);
    // What is not an image, or settings that cannot be read, still fail the file.
    EXPECT_EQ(failure_of("notes.jpg"), "not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    settings.set_mode("fit");
    // Settings are read before the skip is decided, so a width that is no number fails the file
    // even though its output exists.
    settings.set_max_width("abc");
    EXPECT_FALSE(failure_of("cut.png").empty());
    settings.set_max_width("100");
    settings.set_mode("pad");
    // Pad needs the background for its canvas, so a malformed colour fails here even though the
    // source has no transparency.
    settings.set_bg_color("#12");
    EXPECT_FALSE(failure_of("cut.png").empty());
    settings.set_bg_color("#FFFFFF");
    // With the colour readable again the same file is skipped, so the two failures came from the
    // settings and not from the cut pixels.
    EXPECT_EQ(convert("cut.png"), Outcome::skipped);
    // Overwriting decodes, and the damage is reported as before.
    settings.set_overwrite(true);
    EXPECT_FALSE(failure_of("cut.jpg").empty());
    EXPECT_FALSE(failure_of("cut.png").empty());
}

TEST_F(Conversion, MessagesBelongToTheirOwnFile) {
    // The comma operator runs the save first and the read after it, so the string holds the
    // finished file.
    const std::string png =
        (gradient(300, 300).pngsave((src / "p.png").string().c_str()), read_file(src / "p.png"));
    write_file(src / "first.png", png.substr(0, png.size() / 3));
    const std::string first = failure_of("first.png");
    EXPECT_EQ(convert("p.png"), Outcome::ok);
    const std::string jpeg =
        (gradient(300, 300).jpegsave((src / "j.jpg").string().c_str()), read_file(src / "j.jpg"));
    write_file(src / "second.jpg", jpeg.substr(0, jpeg.size() / 3));
    const std::string second = failure_of("second.jpg");
    // libvips collects error text in one buffer for the process, so text left by first.png could
    // turn up in this message. An empty first message would fail the check as well, since an empty
    // string is found at position 0.
    EXPECT_EQ(second.find(first), std::string::npos) << second;
}

TEST_F(Conversion, AFailedWriteLeavesNothingBehind) {
    // WebP allows at most 16383 pixels a side. Mode none keeps the width of 16400, so the source
    // is valid and the failure comes from the encoder.
    solid(16400, 2, {1, 2, 3})
        .pngsave((src / "long.png").string().c_str());  // wider than WebP allows
    settings.set_mode("none");
    settings.set_out_format("webp");
    EXPECT_FALSE(failure_of("long.png").empty());
    EXPECT_TRUE(dst.names().empty());
}

TEST_F(Conversion, UnreadableSettingsAndColoursFailTheFile) {
    gradient(20, 10).pngsave((src / "a.png").string().c_str());
    half_transparent(20, 10).pngsave((src / "t.png").string().c_str());
    settings.set_percent("abc");
    EXPECT_EQ(failure_of("a.png"), "expected a number but got \"abc\"");
    // The unreadable percent is still set but no longer matters: a mode reads just the values it
    // uses.
    settings.set_mode("pad");
    settings.set_exact_width("0");
    EXPECT_FALSE(failure_of("a.png").empty());  // the library refuses an empty canvas
    settings.set_mode("none");
    settings.set_bg_color("#GG0000");
    EXPECT_EQ(convert("a.png"), Outcome::ok);  // opaque: the colour is not needed
    // The default output is JPEG, so the transparent source has to be flattened and needs the
    // colour; the message must quote the text that could not be read.
    EXPECT_NE(failure_of("t.png").find("#GG0000"), std::string::npos);
    settings.set_out_format("keep");
    // A name that is just a dot and letters counts as a stem without an extension. The content is
    // a valid PNG, so the name alone causes the failure.
    write_file(src / ".png", read_file(src / "a.png"));
    EXPECT_EQ(failure_of(".png"), "cannot choose an output format: the name has no extension");
}

TEST_F(Conversion, PercentOfZeroOrLessGivesOnePixel) {
    gradient(20, 10).pngsave((src / "a.png").string().c_str());
    // A negative percentage is a readable number and therefore no error; each side is held at a
    // minimum of one pixel.
    settings.set_percent("-5");
    ASSERT_EQ(convert("a.png"), Outcome::ok);
    EXPECT_EQ(output("a.jpg").width(), 1);
    EXPECT_EQ(output("a.jpg").height(), 1);
}

}  // namespace
}  // namespace tolvane
