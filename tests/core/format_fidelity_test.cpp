// What each source's own traits mean for its output: colour keys count as opaque, palettes keep
// their transparency, bilevel pixels stay two levels, sizes the library refuses fail the file, and
// PNG is written small.
#include "core/image_conversion.h"

#include "fixtures.h"
#include "handmade_files.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

using Fidelity = ConversionTest;

// 8 x 4, red on the left half and green on the right; red is the colour key.
std::string red_keyed_png() {
    std::string row;
    for (int x = 0; x < 8; ++x)
        row += x < 4 ? std::string("\xFF\0\0", 3) : std::string("\0\xFF\0", 3);
    // A truecolour tRNS chunk holds one big-endian 16-bit sample per channel, so 0, 255 and four
    // zeros mean red 255, green 0, blue 0. The explicit lengths keep the zero bytes, which would
    // otherwise end the strings.
    return png_file(8, 4, 2, {row, row, row, row}, {{"tRNS", std::string("\0\xFF\0\0\0\0", 6)}});
}

TEST_F(Fidelity, AColourKeyCountsAsOpaqueInEveryModeAndFormat) {
    write_file(src / "key.png", red_keyed_png());
    settings.set_bg_color("#0000FF");
    settings.set_percent("200");
    settings.set_exact_width("8");
    settings.set_exact_height("16");
    // Cases share output names: four of them write key.png.
    settings.set_overwrite(true);
    // The probes follow the scaled picture. Pad sets the 8 x 4 image in 8 x 16 with 6 rows above
    // it, so it covers rows 6 to 9 and y 8 is inside; 200 percent makes the red half 8 columns
    // wide, so x 2 is still red.
    const struct {
        const char* format;
        const char* mode;
        int x, y;  // a pixel that was red in the source
    } cases[] = {
        {"jpg", "none", 1, 1},    {"png", "none", 1, 1},  {"webp", "none", 1, 1},
        {"jpg", "pad", 1, 8},     {"png", "pad", 1, 8},   {"webp", "pad", 1, 8},
        {"png", "percent", 2, 2}, {"keep", "none", 1, 1},
    };
    for (const auto& c : cases) {
        settings.set_out_format(c.format);
        settings.set_mode(c.mode);
        ASSERT_EQ(convert("key.png"), Outcome::ok) << c.format << " " << c.mode;
        const std::string ext = std::string(c.format) == "keep" ? "png" : c.format;
        const VImage out = output("key." + ext);
        // PNG and WebP could carry alpha, so three bands show that the key did not become a
        // transparency channel.
        EXPECT_EQ(out.bands(), 3) << c.format << " " << c.mode;
        const auto p = pixel(out, c.x, c.y);
        EXPECT_GT(p[0], 200) << c.format << " " << c.mode;  // still red, not the background
        EXPECT_LT(p[2], 60) << c.format << " " << c.mode;
    }
}

TEST_F(Fidelity, APaletteKeepsItsTransparentEntries) {
    // 16 x 16, the transparent entry on the left half and opaque green on the right.
    const std::string row = std::string(8, '\0') + std::string(8, '\1');
    // The palette has two entries, red and green, but tRNS lists one alpha. PNG treats entries
    // past the end of that list as opaque, so only entry 0 is transparent.
    write_file(src / "pal.png", png_file(16, 16, 3, std::vector<std::string>(16, row),
                                         {{"PLTE", std::string("\xFF\0\0\0\xFF\0", 6)},
                                          {"tRNS", std::string(1, '\0')}}));
    settings.set_mode("none");
    settings.set_bg_color("#0000FF");
    settings.set_out_format("png");
    ASSERT_EQ(convert("pal.png"), Outcome::ok);
    const VImage png = output("pal.png");
    ASSERT_EQ(png.bands(), 4);
    EXPECT_EQ(pixel(png, 0, 0)[3], 0);
    EXPECT_EQ(pixel(png, 12, 0), (std::vector<double>{0, 255, 0, 255}));
    settings.set_out_format("jpg");
    ASSERT_EQ(convert("pal.png"), Outcome::ok);
    // The transparent entry's own colour is red, so strong blue here can only come from the
    // background.
    EXPECT_GT(pixel(output("pal.jpg"), 2, 2)[2], 200);  // flattened onto the background
}

TEST_F(Fidelity, BilevelTiffsStayTwoLevelsWithOrWithoutTheirBitDepthTag) {
    const std::vector<std::string> bits(8, "\xAA");  // alternate columns of black and white
    const std::vector<std::string> bytes(8, std::string("\0\xFF\0\xFF\0\xFF\0\xFF", 8));
    write_file(src / "untagged.tiff", grey_tiff_file(8, 8, 0, bits));
    write_file(src / "one_bit.tiff", grey_tiff_file(8, 8, 1, bits));
    write_file(src / "grey.tiff", grey_tiff_file(8, 8, 8, bytes));
    settings.set_percent("43");
    settings.set_out_format("png");
    // The 8-bit file is the control: at 43 percent its columns must blend into greys. Without it,
    // a resize that never mixes pixels would pass the bilevel cases too.
    const struct {
        const char* name;
        bool two_levels;
    } cases[] = {{"untagged", true}, {"one_bit", true}, {"grey", false}};
    for (const auto& c : cases) {
        ASSERT_EQ(convert(std::string(c.name) + ".tiff"), Outcome::ok) << c.name;
        const VImage first = output(std::string(c.name) + ".png").extract_band(0);
        // Each comparison gives 255 where it holds and 0 elsewhere, so a maximum above 0 means at
        // least one pixel is neither black nor white.
        const bool between = ((first > 0) & (first < 255)).max() > 0;
        EXPECT_EQ(!between, c.two_levels) << c.name;
    }
}

TEST_F(Fidelity, SizesOfZeroOrLessFailTheFileAndWriteNothing) {
    gradient(40, 30).pngsave((src / "a.png").string().c_str());
    settings.set_out_format("png");
    const struct {
        const char* mode;
        const char* width;
        const char* height;
    } cases[] = {
        {"fit", "0", "100"}, {"fit", "100", "0"}, {"fit", "-5", "100"}, {"fit", "0", "0"},
        {"pad", "0", "100"}, {"pad", "100", "0"}, {"pad", "-3", "-3"},
    };
    for (const auto& c : cases) {
        settings.set_mode(c.mode);
        // Fit and pad take their size from different settings, so both pairs get the case's
        // values.
        settings.set_max_width(c.width);
        settings.set_max_height(c.height);
        settings.set_exact_width(c.width);
        settings.set_exact_height(c.height);
        // A bare vips::VError would not pass: it derives from std::exception, not from
        // std::runtime_error.
        EXPECT_THROW(convert("a.png"), std::runtime_error)
            << c.mode << " " << c.width << "x" << c.height;
        // Checked after every case, so a leftover file is reported with the case that first wrote
        // it.
        EXPECT_TRUE(dst.names().empty()) << c.mode << " " << c.width << "x" << c.height;
    }
}

TEST_F(Fidelity, PngIsWrittenWithRowFilters) {
    // Smooth ramps, where predicting each pixel from its neighbours pays most.
    const VImage ramps = gradient(600, 400);
    ramps.pngsave((src / "ramps.png").string().c_str());
    // The reference holds the same pixels at the highest compression level, so a smaller output
    // has to come from filtering and not from harder deflating.
    ramps.pngsave((dst / "unfiltered.png").string().c_str(),
                  VImage::option()->set("compression", 9));
    settings.set_mode("none");
    settings.set_out_format("png");
    ASSERT_EQ(convert("ramps.png"), Outcome::ok);
    const auto filtered = std::filesystem::file_size(dst / "ramps.png");
    const auto unfiltered = std::filesystem::file_size(dst / "unfiltered.png");
    // The output must be under half the reference: against 100,000 bytes, 49,999 passes and 50,000
    // fails.
    EXPECT_LT(filtered * 2, unfiltered) << filtered << " vs " << unfiltered;
}

TEST_F(Fidelity, OutputsCarryTheColourProfileAndNoMetadataOfTheEncoders) {
    // Transforming from sRGB to sRGB serves to attach a profile to the image, which pngsave then
    // embeds.
    gradient(32, 16)
        .icc_transform("srgb", VImage::option()->set("input_profile", "srgb"))
        .pngsave((src / "tagged.png").string().c_str());
    gradient(32, 16).pngsave((src / "plain.png").string().c_str());
    settings.set_mode("percent");
    // The plain source guards the other direction: an encoder that added a profile of its own
    // would show up there.
    const struct {
        const char* source;
        const char* format;
        bool profile;
    } cases[] = {
        {"tagged.png", "jpg", true}, {"tagged.png", "webp", true}, {"tagged.png", "png", true},
        {"plain.png", "jpg", false}, {"plain.png", "webp", false},
    };
    for (const auto& c : cases) {
        settings.set_out_format(c.format);
        ASSERT_EQ(convert(c.source), Outcome::ok) << c.source << " " << c.format;
        const std::string base = std::string(c.source).substr(0, std::string(c.source).find('.'));
        const VImage out = output(base + "." + c.format);
        // get_typeof returns 0 for a field the image does not have.
        EXPECT_EQ(out.get_typeof("exif-data"), 0u) << c.source << " " << c.format;
        EXPECT_EQ(out.get_typeof("icc-profile-data") != 0, c.profile)
            << c.source << " " << c.format;
        // Half of 32: no percentage is set here, so the default applies, and the profile is seen
        // to survive a real resize.
        EXPECT_EQ(out.width(), 16) << c.source << " " << c.format;
    }
}

}  // namespace
}  // namespace tolvane
