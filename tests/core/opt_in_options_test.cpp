// The options a user turns on for one job: the formats only written (AVIF, JPEG XL), never
// enlarging, keeping the source's dates and keeping its metadata. Each is off by default, and off
// changes nothing.
#include "core/image_conversion.h"

#include "file_dates.h"
#include "fixtures.h"
#include "metadata_hostile_samples.h"
#include "metadata_samples.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

class OptInOptions : public ::testing::Test {
  protected:
    Outcome convert(const std::string& name) {
        return _process_one(settings, src.str(), dst.str(), name);
    }

    TempDir src;
    TempDir dst;
    JobSettings settings;
};

TEST_F(OptInOptions, AvifAndJpegXlAreWrittenAtTheModesSizeWithTheirAlpha) {
    // Small images: AV1 encoding is slow.
    gradient(40, 30).pngsave((src / "opaque.png").string().c_str());
    solid(40, 30, {0, 128, 255, 100}).pngsave((src / "clear.png").string().c_str());
    const struct {
        const char* format;
        const char* source;
        const char* output;
        int bands;
    } cases[] = {
        {"avif", "opaque.png", "opaque.avif", 3},
        {"avif", "clear.png", "clear.avif", 4},
        {"jxl", "opaque.png", "opaque.jxl", 3},
        {"jxl", "clear.png", "clear.jxl", 4},
    };
    settings.set_mode("percent");
    settings.set_percent("50");
    for (const auto& c : cases) {
        if (!written_here(c.format))
            continue;
        settings.set_out_format(c.format);
        ASSERT_EQ(convert(c.source), Outcome::ok) << c.output;
        const VImage out = load(dst / c.output);
        EXPECT_EQ(out.width(), 20) << c.output;
        EXPECT_EQ(out.height(), 15) << c.output;
        EXPECT_EQ(out.bands(), c.bands) << c.output;
    }
    // Lossy, yet close to the source: a flat colour stays that colour.
    if (written_here("jxl")) {
        const std::vector<double> centre = pixel(load(dst / "clear.jxl"), 10, 7);
        EXPECT_NEAR(centre[2], 255, 8);
        EXPECT_NEAR(centre[3], 100, 8);
    }
}

TEST_F(OptInOptions, NeverEnlargeKeepsSmallImagesAtTheirSize) {
    gradient(40, 20).pngsave((src / "small.png").string().c_str());
    const struct {
        const char* mode;
        const char* percent;
        int canvas;  // pad: a square canvas
        bool no_enlarge;
        int width, height;  // of the output
        int inner_width;    // pad: of the image on the canvas (its left edge is at the offset)
    } cases[] = {
        {"percent", "200", 0, false, 80, 40, 0}, {"percent", "200", 0, true, 40, 20, 0},
        {"percent", "50", 0, true, 20, 10, 0},   {"percent", "100", 0, true, 40, 20, 0},
        {"pad", "", 100, false, 100, 100, 100},  {"pad", "", 100, true, 100, 100, 40},
        {"pad", "", 30, true, 30, 30, 30},       {"fit", "", 0, false, 40, 20, 0},
    };
    settings.set_out_format("png");
    settings.set_overwrite(true);
    settings.set_bg_color("#000000");
    settings.set_max_width("100");
    settings.set_max_height("100");
    for (const auto& c : cases) {
        const std::string what = std::string(c.mode) + " " + c.percent + " " +
                                 std::to_string(c.canvas) + (c.no_enlarge ? " never" : "");
        settings.set_mode(c.mode);
        settings.set_percent(c.percent);
        settings.set_exact_width(std::to_string(c.canvas));
        settings.set_exact_height(std::to_string(c.canvas));
        settings.set_no_enlarge(c.no_enlarge);
        ASSERT_EQ(convert("small.png"), Outcome::ok) << what;
        const VImage out = load(dst / "small.png");
        EXPECT_EQ(out.width(), c.width) << what;
        EXPECT_EQ(out.height(), c.height) << what;
        if (c.canvas > 0) {
            // Centred: the background shows left of the image and the image starts at the offset.
            const int left = (c.canvas - c.inner_width) / 2;
            if (left > 0) {
                EXPECT_EQ(pixel(out, left - 1, c.canvas / 2)[2], 0) << what;
            }
            EXPECT_GT(pixel(out, left, c.canvas / 2)[2], 100) << what;
        }
    }
}

TEST_F(OptInOptions, KeepDatesGivesEachOutputItsSourcesTimes) {
    gradient(8, 8).pngsave((src / "a.png").string().c_str());
    // Nanoseconds in whole steps of 100, which every file system here holds exactly.
    const platform::FileTimes dates = {{1'000'000'000, 123'000'000}, {1'200'000'000, 456'000'000}};
    settings.set_out_format("png");
    settings.set_overwrite(true);
    for (const bool keep : {false, true, true}) {  // the third replaces an existing output
        // Reading the source moves its access time, so each conversion starts from the same.
        set_dates_at(src / "a.png", dates);
        settings.set_keep_dates(keep);
        ASSERT_EQ(convert("a.png"), Outcome::ok) << keep;
        const platform::FileTimes written = dates_at(dst / "a.png");
        if (keep) {
            EXPECT_EQ(written.modified.seconds, dates.modified.seconds);
            EXPECT_EQ(written.modified.nanoseconds, dates.modified.nanoseconds);
            EXPECT_EQ(written.accessed.seconds, dates.accessed.seconds);
            EXPECT_EQ(written.accessed.nanoseconds, dates.accessed.nanoseconds);
        } else {
            EXPECT_GT(written.modified.seconds, dates.modified.seconds);  // written now
        }
    }
}

TEST_F(OptInOptions, MetadataChoiceDecidesWhatEachFormatCarries) {
    // Stored 40x20 and sideways: upright and halved, the output is 10x20.
    write_photo_with_metadata(gradient(40, 20), (src / "photo.jpg").string());
    const struct {
        const char* metadata;
        const char* format;
        bool kept;     // EXIF and XMP, less the place when not located
        bool located;  // GPS and places in EXIF, XMP and IPTC
        bool iptc;     // the format holds IPTC (WebP holds none)
    } cases[] = {
        {"strip", "jpg", false, false, false},
        {"strip", "webp", false, false, false},
        {"strip", "png", false, false, false},
        {"strip", "tiff", false, false, false},
        {"keep", "jpg", true, true, true},
        {"keep", "webp", true, true, false},
        {"keep", "png", true, true, true},
        {"keep", "tiff", true, true, true},
        {"keep-no-location", "jpg", true, false, true},
        {"keep-no-location", "webp", true, false, false},
        {"keep-no-location", "png", true, false, true},
        {"keep-no-location", "tiff", true, false, true},
    };
    settings.set_mode("percent");
    settings.set_percent("50");
    settings.set_overwrite(true);
    for (const auto& c : cases) {
        const std::string what = std::string(c.metadata) + " " + c.format;
        settings.set_metadata(c.metadata);
        settings.set_out_format(c.format);
        ASSERT_EQ(convert("photo.jpg"), Outcome::ok) << what;
        const std::string output = (dst / ("photo." + std::string(c.format))).string();
        const VImage out = load(output);
        EXPECT_EQ(out.width(), 10) << what;
        EXPECT_EQ(out.height(), 20) << what;
        const MetadataSeen seen = metadata_in(output);
        EXPECT_TRUE(seen.icc) << what;
        EXPECT_EQ(seen.exif, c.kept) << what;
        EXPECT_EQ(seen.xmp, c.kept) << what;
        EXPECT_EQ(seen.iptc, c.kept && c.iptc) << what;
        EXPECT_EQ(seen.exif_gps, c.located) << what;
        EXPECT_EQ(seen.xmp_location, c.located) << what;
        EXPECT_EQ(seen.iptc_location, c.located && c.iptc) << what;
        // Written upright: a kept orientation says so, a kept pixel size is the output's. A TIFF
        // states its orientation as part of its layout whatever the choice.
        const bool tiff = c.format == std::string("tiff");
        EXPECT_EQ(seen.orientation, c.kept || tiff ? 1 : 0) << what;
        EXPECT_EQ(seen.xmp_orientation, c.kept ? 1 : 0) << what;
        EXPECT_EQ(seen.pixel_width, c.kept ? 10 : 0) << what;
    }
    // Formats that cannot carry metadata, or that Exiv2 cannot write, carry none, and the choice
    // does not fail them.
    settings.set_metadata("keep");
    for (const char* format : {"bmp", "gif", "avif", "jxl"}) {
        if (!written_here(format))
            continue;
        settings.set_out_format(format);
        ASSERT_EQ(convert("photo.jpg"), Outcome::ok) << format;
        EXPECT_EQ(load(dst / ("photo." + std::string(format))).width(), 10) << format;
    }
}

TEST_F(OptInOptions, DamagedMetadataFailsItsFileOnlyWhenItIsToBeKept) {
    using namespace std::string_literals;
    // IFD0 at offset 8, one entry: the EXIF IFD pointer (tag 0x8769, LONG), back at IFD0 itself.
    const std::string loop = "II*\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\x08\0\0\0\0\0\0\0"s;
    // The first IFD far past the end of the block.
    const std::string lost = "II*\0\xF0\xFF\xFF\xFF"s;
    write_file(src / "loop.jpg", jpeg_with_exif(loop));
    write_file(src / "lost.jpg", jpeg_with_exif(lost));
    settings.set_overwrite(true);
    for (const char* choice : {"strip", "keep", "keep-no-location"}) {
        settings.set_metadata(choice);
        EXPECT_EQ(convert("loop.jpg"), Outcome::ok) << choice;
        if (choice == std::string("strip")) {
            EXPECT_EQ(convert("lost.jpg"), Outcome::ok);
            continue;
        }
        // Kept metadata that cannot be read is said, not dropped in silence.
        try {
            convert("lost.jpg");
            ADD_FAILURE() << choice << ": lost.jpg converted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cannot read the metadata: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvane
