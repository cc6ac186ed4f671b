/*
 * Pins the arithmetic that turns a source size into an output size, by tables of exact results.
 * percent_size truncates and can enlarge, fit_size only shrinks and gives no value when the source
 * already fits, and pad_inner_size scales either way until a side meets the target. With positive
 * limits no side falls below 1.
 */
#include "core/rendering/size_rules.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// 29 percent of 100 is expected to give 28: 0.29 has no exact binary form, so 100 times it lands
// just under 29 and is cut.
TEST(PercentSize, ScalesAndTruncatesAtLeastToOne) {
    const struct {
        Size source;
        int percent;
        Size expected;
    } cases[] = {
        {{101, 3}, 50, {50, 1}},       {{5, 5}, 10, {1, 1}},      {{100, 100}, 29, {28, 28}},
        {{400, 300}, 100, {400, 300}}, {{10, 20}, 250, {25, 50}}, {{10, 20}, 0, {1, 1}},
        {{10, 20}, -5, {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percent_size(c.source, c.percent), c.expected)
            << c.source.width << "x" << c.source.height << " at " << c.percent << "%";
    }
}

TEST(FitSize, ShrinksToTheBindingLimitAndNeverEnlarges) {
    const struct {
        Size source;
        int max_w, max_h;
        Size expected;
    } cases[] = {
        {{400, 300}, 192, 108, {144, 108}},
        {{300, 50}, 192, 108, {192, 32}},
        {{100, 200}, 192, 108, {54, 108}},
        {{1000, 1000}, 192, 108, {108, 108}},
        {{6000, 4000}, 1920, 1080, {1620, 1080}},
        {{3, 1000}, 100, 100, {1, 100}},  // the other side never drops below 1
        // 1000 x 333 into 100 wide: 33.3 -> 33 keeps the ratio closest
        {{1000, 333}, 100, 100, {100, 33}},
        // 1000 x 335 into 100 wide: 33.5, both neighbours equally close in length; 34 keeps the
        // ratio closer (100/34 is nearer 1000/335 than 100/33)
        {{1000, 335}, 100, 100, {100, 34}},
    };
    for (const auto& c : cases) {
        const auto size = fit_size(c.source, c.max_w, c.max_h);
        // Ends the test before the dereference below, which is undefined on an empty optional.
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, c.expected) << c.source.width << "x" << c.source.height;
    }
    EXPECT_FALSE(fit_size({100, 50}, 192, 108).has_value());
    EXPECT_FALSE(fit_size({192, 108}, 192, 108).has_value());
}

// A limit of 0 or less comes back unchanged as its side, while the other side is held at 1.
TEST(FitSize, KeepsLimitsOfZeroOrLessForTheLibraryToRefuse) {
    EXPECT_EQ(fit_size({100, 50}, 0, 108), (Size{0, 1}));
    EXPECT_EQ(fit_size({100, 50}, 192, -4), (Size{1, -4}));
}

// Enlarges too: 200x100 into 1080x1080 scales by 5.4 to 1080x540.
TEST(PadInnerSize, FitsInsideRoundingHalvesToEven) {
    const struct {
        Size source;
        int target_w, target_h;
        Size expected;
    } cases[] = {
        {{200, 100}, 1080, 1080, {1080, 540}},
        {{5, 10}, 3, 5, {2, 5}},  // 5 x 0.5 = 2.5 goes to 2
        {{7, 10}, 5, 5, {4, 5}},  // 7 x 0.5 = 3.5 goes to 4
        {{100, 100}, 1, 1, {1, 1}},
        {{1, 1000}, 10, 10, {1, 10}},  // 0.01 rounds to 0, kept at 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pad_inner_size(c.source, c.target_w, c.target_h), c.expected)
            << c.source.width << "x" << c.source.height;
    }
}

}  // namespace
}  // namespace tolvane
