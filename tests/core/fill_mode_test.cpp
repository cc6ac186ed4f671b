// "fill": each image scaled to cover the exact size and cut down to it, at an anchor or where
// libvips finds the most to look at.
#include "core/image_conversion.h"
#include "core/preview.h"
#include "core/rendering/crop.h"
#include "core/rendering/size_rules.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

TEST(CoverSize, TheBindingSideTakesItsTargetAndTheOtherCoversItsOwn) {
    const struct {
        Size source;
        int target_w, target_h;
        Size expected;
    } cases[] = {
        {{400, 300}, 200, 200, {267, 200}},      // 266.67 rounds up
        {{300, 400}, 200, 200, {200, 267}},      // portrait: the width binds
        {{500, 500}, 200, 100, {200, 200}},      // square into a landscape box
        {{200, 100}, 1080, 1080, {2160, 1080}},  // enlarged
        {{1000, 3}, 100, 100, {33333, 100}},
        // In floating point 100 / 97 x 97 falls a hair short of 100: a side truncated from it
        // would leave a column uncovered.
        {{97, 97}, 100, 100, {100, 100}},
        {{97, 98}, 100, 100, {100, 101}},
        {{7, 5}, 0, 5, {0, 5}},  // kept for the library to refuse
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cover_size(c.source, c.target_w, c.target_h), c.expected)
            << c.source.width << "x" << c.source.height << " over " << c.target_w << "x"
            << c.target_h;
    }
}

TEST(CoverSize, CoversEveryTargetWithinAPixelOfTheSourcesProportions) {
    for (int w = 1; w <= 60; ++w) {
        for (int h = 1; h <= 60; ++h) {
            for (const Size target : {Size{37, 23}, Size{23, 37}, Size{50, 50}, Size{1, 7}}) {
                const Size cover = cover_size({w, h}, target.width, target.height);
                const std::string what = std::to_string(w) + "x" + std::to_string(h) + " over " +
                                         std::to_string(target.width) + "x" +
                                         std::to_string(target.height);
                ASSERT_GE(cover.width, target.width) << what;
                ASSERT_GE(cover.height, target.height) << what;
                const bool width_binds = int64_t(target.width) * h >= int64_t(target.height) * w;
                ASSERT_EQ(width_binds ? cover.width : cover.height,
                          width_binds ? target.width : target.height)
                    << what;
                // The other side is the proportional length rounded either way: |c * w - o * h|
                // stays below the binding side's source length.
                const int64_t off = int64_t(cover.width) * h - int64_t(cover.height) * w;
                ASSERT_LT(std::llabs(off), width_binds ? w : h) << what;
            }
        }
    }
}

TEST(AnchoredOffset, LiesAgainstTheSidesTheAnchorNames) {
    const Size image{30, 20};
    const Size kept{10, 6};  // 20 columns and 14 rows to spare
    const struct {
        FillAnchor anchor;
        Offset expected;
    } cases[] = {
        {FillAnchor::north_west, {0, 0}},   {FillAnchor::north, {10, 0}},
        {FillAnchor::north_east, {20, 0}},  {FillAnchor::west, {0, 7}},
        {FillAnchor::centre, {10, 7}},      {FillAnchor::east, {20, 7}},
        {FillAnchor::south_west, {0, 14}},  {FillAnchor::south, {10, 14}},
        {FillAnchor::south_east, {20, 14}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(anchored_offset(image, kept, c.anchor), c.expected) << int(c.anchor);
    }
    // An odd margin leaves its extra pixel after the part kept, as the canvas does.
    EXPECT_EQ(anchored_offset({11, 4}, {4, 1}, FillAnchor::centre), (Offset{3, 1}));
}

TEST(FillAnchors, EveryNameReadsBackAsItsAnchor) {
    EXPECT_EQ(JobSettings().anchor(), "centre");
    const auto& names = fill_anchor_names();
    ASSERT_EQ(names.size(), 11u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fill_anchor_named(names[i]), static_cast<FillAnchor>(i)) << names[i];
    EXPECT_EQ(fill_anchor_named("north-east"), FillAnchor::north_east);
    for (const char* other : {"", "center", "Centre", "north east", "northeast", "middle"})
        EXPECT_EQ(fill_anchor_named(other), std::nullopt) << other;
}

TEST(FillAnchors, APresetLeavesFillAndChoosesPadOtherwise) {
    const struct {
        const char* mode;
        const char* after;
    } cases[] = {
        {"fill", "fill"}, {"pad", "pad"}, {"percent", "pad"}, {"fit", "pad"}, {"none", "pad"}};
    for (const auto& c : cases)
        EXPECT_EQ(mode_after_preset(c.mode), c.after) << c.mode;
}

// Three bands of pure colour along the long side: red, green, blue from the left (or the top).
VImage three_bands(int width, int height, bool across) {
    const int long_side = across ? width : height;
    const int third = long_side / 3;
    const auto band = [&](std::vector<double> colour) {
        return across ? solid(third, height, colour) : solid(width, third, colour);
    };
    VImage out = solid(width, height, {0, 0, 255});
    out = across ? out.insert(band({255, 0, 0}), 0, 0).insert(band({0, 255, 0}), third, 0)
                 : out.insert(band({255, 0, 0}), 0, 0).insert(band({0, 255, 0}), 0, third);
    return out;
}

// Which of the three colours a pixel is nearest to: 0 red, 1 green, 2 blue.
int strongest(const std::vector<double>& p) {
    return p[0] >= p[1] && p[0] >= p[2] ? 0 : p[1] >= p[2] ? 1 : 2;
}

class FillMode : public ConversionTest {
  protected:
    void SetUp() override {
        settings.set_mode("fill");
        settings.set_out_format("png");
        settings.set_overwrite(true);
    }
    void exact(int width, int height) {
        settings.set_exact_width(std::to_string(width));
        settings.set_exact_height(std::to_string(height));
    }
};

TEST_F(FillMode, TheOutputIsExactlyTheSizeForEveryShapeAndAnchor) {
    gradient(640, 400).pngsave((src / "landscape.png").string().c_str());
    gradient(401, 640).pngsave((src / "portrait.png").string().c_str());
    gradient(500, 500).pngsave((src / "square.png").string().c_str());
    // Large enough for the decoder to shrink while it reads.
    gradient(1700, 1000).jpegsave((src / "photo.jpg").string().c_str());
    VImage turned = gradient(300, 500).copy();
    turned.set("orientation", 6);  // upright 500 x 300
    turned.jpegsave((src / "turned.jpg").string().c_str());
    // Transparency stays: nothing pads it.
    solid(300, 200, {10, 200, 30, 90}).pngsave((src / "clear.png").string().c_str());
    const Size boxes[] = {{200, 200}, {300, 120}, {97, 211}, {620, 430}};  // the last enlarges
    for (const char* name :
         {"landscape.png", "portrait.png", "square.png", "photo.jpg", "turned.jpg", "clear.png"}) {
        // PNG keeps the alpha; JPEG, far quicker to write, does for the others.
        const bool clear = name == std::string("clear.png");
        settings.set_out_format(clear ? "png" : "jpg");
        for (const Size box : boxes) {
            for (const char* anchor : {"centre", "south-east", "attention", "entropy"}) {
                const std::string what = std::string(name) + " " + std::to_string(box.width) + "x" +
                                         std::to_string(box.height) + " " + anchor;
                exact(box.width, box.height);
                settings.set_anchor(anchor);
                ASSERT_EQ(convert(name), Outcome::ok) << what;
                const VImage out =
                    output(fs::path(name).stem().string() + (clear ? ".png" : ".jpg"));
                EXPECT_EQ(out.width(), box.width) << what;
                EXPECT_EQ(out.height(), box.height) << what;
                EXPECT_EQ(out.has_alpha(), clear) << what;
            }
        }
    }
}

TEST_F(FillMode, EachAnchorKeepsThePartItNames) {
    // The landscape source is cut across and the portrait one down, both after halving; the
    // turned one is stored as the portrait and shown as the landscape, and is cut as it is shown.
    three_bands(600, 200, true).pngsave((src / "wide.png").string().c_str());
    three_bands(200, 600, false).pngsave((src / "tall.png").string().c_str());
    VImage stored = three_bands(600, 200, true).rot270();  // turned upright by orientation 6
    stored.set("orientation", 6);
    stored.jpegsave((src / "turned.jpg").string().c_str(), VImage::option()->set("Q", 95));
    exact(100, 100);
    const struct {
        const char* anchor;
        int across;  // the colour kept of a source cut across: 0 left, 1 middle, 2 right
        int down;    // of a source cut down: 0 top, 1 middle, 2 bottom
    } cases[] = {
        {"north-west", 0, 0}, {"north", 1, 0},  {"north-east", 2, 0},
        {"west", 0, 1},       {"centre", 1, 1}, {"east", 2, 1},
        {"south-west", 0, 2}, {"south", 1, 2},  {"south-east", 2, 2},
    };
    for (const auto& c : cases) {
        settings.set_anchor(c.anchor);
        for (const char* name : {"wide.png", "tall.png", "turned.jpg"}) {
            ASSERT_EQ(convert(name), Outcome::ok) << name << " " << c.anchor;
            const VImage out = output(fs::path(name).stem().string() + ".png");
            ASSERT_EQ(out.width(), 100);
            ASSERT_EQ(out.height(), 100);
            const int expected = name == std::string("tall.png") ? c.down : c.across;
            // The whole output is the one band: its corners and its middle.
            for (const auto& [x, y] : {std::pair{2, 2}, {97, 2}, {50, 50}, {2, 97}, {97, 97}})
                EXPECT_EQ(strongest(pixel(out, x, y)), expected)
                    << name << " " << c.anchor << " at " << x << "," << y;
        }
    }
}

// A dim grey scene with one small bright object well away from its centre. (A scene whose light
// grows toward one side draws attention to that side's border instead.)
VImage scene_with_object(int width, int height, int object_x, int object_y) {
    return solid(width, height, {60, 60, 60})
        .insert(solid(24, 24, {255, 40, 20}), object_x, object_y);
}

// Whether a bright red object shows in the image.
bool shows_object(const VImage& image) {
    return (image.extract_band(0) - image.extract_band(1)).max() > 150;
}

TEST_F(FillMode, AttentionKeepsASmallBrightObjectOffCentre) {
    const struct {
        const char* name;
        int width, height, x, y;
    } cases[] = {
        {"right.png", 900, 300, 800, 140},  // cut across: the centre keeps x 300 to 600
        {"top.png", 300, 900, 40, 60},      // cut down: the centre keeps y 300 to 600
        {"left.png", 1800, 600, 60, 400},   // halved first
    };
    exact(300, 300);
    for (const auto& c : cases) {
        scene_with_object(c.width, c.height, c.x, c.y).pngsave((src / c.name).string().c_str());
        settings.set_anchor("centre");
        ASSERT_EQ(convert(c.name), Outcome::ok) << c.name;
        EXPECT_FALSE(shows_object(output(c.name))) << c.name << ": the centre misses it";
        settings.set_anchor("attention");
        ASSERT_EQ(convert(c.name), Outcome::ok) << c.name;
        const VImage out = output(c.name);
        EXPECT_EQ(out.width(), 300);
        EXPECT_EQ(out.height(), 300);
        EXPECT_TRUE(shows_object(out)) << c.name;
    }
}

TEST_F(FillMode, EntropyKeepsTheDetailedPart) {
    // Flat grey with a patch of noise near the bottom.
    const VImage noise =
        VImage::gaussnoise(200, 200, VImage::option()->set("sigma", 60.0)).cast(VIPS_FORMAT_UCHAR);
    solid(200, 800, {128, 128, 128})
        .insert(noise.bandjoin(noise).bandjoin(noise), 0, 560)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave((src / "patch.png").string().c_str());
    exact(200, 200);
    settings.set_anchor("entropy");
    ASSERT_EQ(convert("patch.png"), Outcome::ok);
    const VImage out = output("patch.png");
    EXPECT_GT(out.deviate(), 30);  // the flat part deviates by nothing
}

TEST_F(FillMode, NeverEnlargingMeansWhatItMeansForPad) {
    // Marked so that its placement shows: white with a black top-left pixel block.
    const auto marked = [](int width, int height) {
        return solid(width, height, {255, 255, 255}).insert(solid(4, 4, {0, 0, 0}), 0, 0);
    };
    marked(40, 20).pngsave((src / "small.png").string().c_str());
    marked(300, 20).pngsave((src / "flat.png").string().c_str());
    marked(400, 300).pngsave((src / "large.png").string().c_str());
    settings.set_bg_color("#3366CC");
    const struct {
        const char* name;
        bool no_enlarge;
        const char* anchor;
        Size image;       // of the picture itself in the output
        Offset at;        // where it lies on the canvas (0,0 when it fills the output)
        bool mark_whole;  // its mark kept at its first pixel (at scale 1, or enlarged)
    } cases[] = {
        // Smaller on both sides: at its own size, centred on the background, as pad does.
        {"small.png", true, "centre", {40, 20}, {30, 40}, true},
        {"small.png", true, "north-west", {40, 20}, {30, 40}, true},
        // Wider, yet lower: cut across at the anchor, centred down, never scaled.
        {"flat.png", true, "north-west", {100, 20}, {0, 40}, true},
        // Larger on both sides: it only shrinks, as without the option.
        {"large.png", true, "north-west", {100, 100}, {0, 0}, false},
        {"small.png", false, "north-west", {100, 100}, {0, 0}, true},
    };
    exact(100, 100);
    const std::vector<double> background{51, 102, 204};
    for (const auto& c : cases) {
        const std::string what = std::string(c.name) + (c.no_enlarge ? " never " : " ") + c.anchor;
        settings.set_no_enlarge(c.no_enlarge);
        settings.set_anchor(c.anchor);
        ASSERT_EQ(convert(c.name), Outcome::ok) << what;
        const VImage out = output(c.name);
        ASSERT_EQ(out.width(), 100) << what;
        ASSERT_EQ(out.height(), 100) << what;
        // The background before the picture, the picture from its offset to its size, and the
        // background after it.
        if (c.at.left > 0) {
            EXPECT_EQ(pixel(out, c.at.left - 1, 50), background) << what;
        }
        if (c.at.top > 0) {
            EXPECT_EQ(pixel(out, 50, c.at.top - 1), background) << what;
        }
        if (c.mark_whole) {
            EXPECT_LT(pixel(out, c.at.left, c.at.top)[0], 10) << what;
        }
        const int right = c.at.left + c.image.width - 1;
        const int bottom = c.at.top + c.image.height - 1;
        EXPECT_GT(pixel(out, right, bottom)[0], 200) << what;
        if (right + 1 < 100) {
            EXPECT_EQ(pixel(out, right + 1, bottom), background) << what;
        }
        if (bottom + 1 < 100) {
            EXPECT_EQ(pixel(out, right, bottom + 1), background) << what;
        }
    }
}

TEST_F(FillMode, AnAnchorThatDoesNotReadFailsOnlyTheFilesOfFill) {
    gradient(60, 40).pngsave((src / "a.png").string().c_str());
    exact(30, 30);
    settings.set_anchor("middle");
    EXPECT_NE(failure_of("a.png").find("middle"), std::string::npos);
    settings.set_mode("pad");
    EXPECT_EQ(convert("a.png"), Outcome::ok);
}

TEST_F(FillMode, ThePreviewShowsWhatTheRunWrites) {
    scene_with_object(900, 300, 800, 140).pngsave((src / "a.png").string().c_str());
    gradient(500, 800).jpegsave((src / "b.jpg").string().c_str());
    exact(240, 180);
    for (const char* anchor : {"attention", "south-west", "entropy"}) {
        for (const char* name : {"a.png", "b.jpg"}) {
            settings.set_anchor(anchor);
            const PreviewResult shown = render_preview(settings, src.str(), name);
            ASSERT_TRUE(shown.ok()) << name << " " << anchor;
            EXPECT_EQ(shown.width, 240);
            EXPECT_EQ(shown.height, 180);
            EXPECT_EQ(shown.output.width, 240);
            EXPECT_EQ(shown.source.height, 180);
            ASSERT_EQ(convert(name), Outcome::ok);
            const std::string file = read_file(dst / (fs::path(name).stem().string() + ".png"));
            EXPECT_TRUE(std::string(shown.encoded.begin(), shown.encoded.end()) == file)
                << name << " " << anchor;
        }
    }
}

TEST_F(FillMode, AnOutputBeyondTheDisplayLimitIsShownReducedAndCut) {
    gradient(10000, 300).pngsave((src / "wide.png").string().c_str());
    exact(5000, 100);  // covered at 5000 x 150, a third of its height cut off
    settings.set_out_format("jpg");
    const PreviewResult shown = render_preview(settings, src.str(), "wide.png");
    ASSERT_TRUE(shown.ok()) << english_text(*shown.failure);
    EXPECT_TRUE(shown.display_reduced);
    EXPECT_EQ(shown.width, 5000);
    EXPECT_EQ(shown.height, 100);
    for (const DisplayPixels* pixels : {&shown.output, &shown.source}) {
        EXPECT_EQ(pixels->width, PREVIEW_DISPLAY_LIMIT);
        EXPECT_EQ(pixels->height, 82);
    }
    ASSERT_EQ(convert("wide.png"), Outcome::ok);
    EXPECT_TRUE(std::string(shown.encoded.begin(), shown.encoded.end()) ==
                read_file(dst / "wide.jpg"));
}

TEST_F(FillMode, TheEstimateCountsTheImageAttentionHoldsWhole) {
    // Cut across from 6000 x 2000 at scale 1: the run holds the 36 MB image only to measure it.
    gradient(6000, 2000).pngsave((src / "wide.png").string().c_str());
    exact(2000, 2000);
    MemoryBudget budget(90u << 20);
    const FileGuards guards{.memory = &budget};
    settings.set_anchor("east");
    EXPECT_EQ(
        _process_one(settings, src.str(), dst.str(), "wide.png", ErrorText::own, nullptr, &guards),
        Outcome::ok);
    settings.set_anchor("attention");
    try {
        _process_one(settings, src.str(), dst.str(), "wide.png", ErrorText::own, nullptr, &guards);
        ADD_FAILURE() << "attention converted within a budget short of its image";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("of memory"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tolvane
