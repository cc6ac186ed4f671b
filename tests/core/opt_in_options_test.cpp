// The options a user turns on for one job: the formats only written (AVIF, JPEG XL), never
// enlarging and keeping the source's dates. Each is off by default, and off changes nothing.
#include "core/image_conversion.h"

#include "fixtures.h"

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
    gradient(40, 30).pngsave((src / "opaque.png").c_str());
    solid(40, 30, {0, 128, 255, 100}).pngsave((src / "clear.png").c_str());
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
        settings.set_out_format(c.format);
        ASSERT_EQ(convert(c.source), Outcome::ok) << c.output;
        const VImage out = load(dst / c.output);
        EXPECT_EQ(out.width(), 20) << c.output;
        EXPECT_EQ(out.height(), 15) << c.output;
        EXPECT_EQ(out.bands(), c.bands) << c.output;
    }
    // Lossy, yet close to the source: a flat colour stays that colour.
    const std::vector<double> centre = pixel(load(dst / "clear.jxl"), 10, 7);
    EXPECT_NEAR(centre[2], 255, 8);
    EXPECT_NEAR(centre[3], 100, 8);
}

}  // namespace
}  // namespace tolvane
