// Where the preview opens: beside the main window where the screen has room, never over it; on a
// screen too small for both, it takes the screen in front of the main window, which is left as it
// is.
#include "ui/preview_placement.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>

#include <string>

namespace tolvane::testing {
namespace {

enum class Where { right, left, below, above, over };

std::string text(const QRect& r) {
    return std::to_string(r.x()) + ',' + std::to_string(r.y()) + ' ' + std::to_string(r.width()) +
           'x' + std::to_string(r.height());
}

struct Case {
    const char* name;
    QRect available;
    QRect main;
    int main_least_width;
    QSize wanted;
    QSize least;
    Where where;
    bool main_moves;
};

Where where_of(const QRect& preview, const QRect& main) {
    if (preview.intersects(main))
        return Where::over;
    if (preview.left() > main.right())
        return Where::right;
    if (preview.right() < main.left())
        return Where::left;
    return preview.top() > main.bottom() ? Where::below : Where::above;
}

TEST(PreviewPlacement, BesideBelowOrInTheFreePartNeverOverTheMainWindowNorOffTheScreen) {
    const QSize wanted(902, 702);
    const QSize least(482, 382);
    const Case cases[] = {
        // A large screen, the main window on its left third: the preview at its full size.
        {"room on the right",
         {0, 0, 1920, 1050},
         {100, 100, 722, 822},
         682,
         wanted,
         least,
         Where::right,
         false},
        // Centred: 599 px on each side, still enough for a smaller preview.
        {"centred on a large screen",
         {0, 0, 1920, 1050},
         {599, 100, 722, 822},
         682,
         wanted,
         least,
         Where::right,
         false},
        {"against the right edge",
         {0, 0, 1920, 1050},
         {1198, 50, 722, 822},
         682,
         wanted,
         least,
         Where::left,
         false},
        // A tall screen with a wide main window: the room is under it.
        {"room below",
         {0, 30, 1200, 1900},
         {0, 30, 1100, 822},
         682,
         wanted,
         least,
         Where::below,
         false},
        {"room above",
         {0, 0, 1200, 1900},
         {0, 1000, 1100, 822},
         682,
         wanted,
         least,
         Where::above,
         false},
        // 1366x768 with a centred window: no side holds the preview until the window moves left.
        {"room once moved",
         {0, 0, 1366, 740},
         {322, 0, 722, 740},
         682,
         wanted,
         least,
         Where::right,
         true},
        // A window as wide as the screen: narrowed to its least width first.
        {"room once narrowed",
         {0, 0, 1200, 740},
         {0, 0, 1200, 740},
         682,
         wanted,
         QSize(482, 300),
         Where::right,
         true},
        // Too small for both at their least sizes: over the main window, inside the screen.
        {"no room at all",
         {0, 0, 910, 490},
         {0, 0, 910, 490},
         682,
         wanted,
         least,
         Where::over,
         false},
        // The narrowest preview beside the narrowest main window: 1366x768 at a scaling of 1.5
        // leaves 228 px beside it, too few.
        {"1366x768 at 1.5",
         {0, 0, 910, 490},
         {94, 0, 722, 490},
         682,
         wanted,
         QSize(302, 382),
         Where::over,
         false},
        {"1366x768 at 2",
         {0, 0, 683, 362},
         {0, 0, 683, 362},
         683,
         wanted,
         QSize(302, 382),
         Where::over,
         false},
        // 1024 px wide: the narrow preview fits once the main window is against the left edge.
        {"1024x768",
         {0, 0, 1024, 740},
         {151, 0, 722, 740},
         682,
         wanted,
         QSize(302, 382),
         Where::right,
         true},
        {"1366x768 at 1.25",
         {0, 0, 1093, 590},
         {185, 0, 722, 590},
         682,
         wanted,
         QSize(302, 382),
         Where::right,
         true},
        // The available area need not start at the origin (a panel on the left or the top).
        {"offset area",
         {64, 27, 1856, 1023},
         {64, 27, 722, 822},
         682,
         wanted,
         least,
         Where::right,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewPlacement placed =
            place_preview(c.available, c.main, c.main_least_width, c.wanted, c.least);
        EXPECT_TRUE(c.available.contains(placed.preview)) << text(placed.preview);
        EXPECT_TRUE(c.available.contains(placed.main)) << text(placed.main);
        EXPECT_EQ(where_of(placed.preview, placed.main), c.where)
            << text(placed.preview) << " / " << text(placed.main);
        EXPECT_EQ(placed.apart, c.where != Where::over);
        EXPECT_EQ(placed.main != c.main, c.main_moves) << text(placed.main);
        // Never larger than wanted; at least the least size wherever it lies apart.
        EXPECT_LE(placed.preview.width(), c.wanted.width());
        EXPECT_LE(placed.preview.height(), c.wanted.height());
        if (placed.apart) {
            EXPECT_GE(placed.preview.width(), c.least.width());
            EXPECT_GE(placed.preview.height(), c.least.height());
            EXPECT_GE(placed.main.width(), c.main_least_width);
            EXPECT_EQ(placed.main.height(), c.main.height());
        } else {
            // The screen for the preview, as far as its full size goes; the main window neither
            // moved nor narrowed.
            const QSize size = c.wanted.boundedTo(c.available.size());
            EXPECT_EQ(placed.preview.size(), size);
            EXPECT_EQ(placed.preview.topRight(), c.available.topRight());
            EXPECT_EQ(placed.main, c.main);
        }
    }
}

TEST(PreviewPlacement, OnAScreenTooSmallForBothTheMainWindowKeepsItsSizeAndComesBackOnIt) {
    const QRect available(0, 0, 910, 490);
    // Half off the right edge and as tall as the screen.
    const PreviewPlacement placed =
        place_preview(available, {500, 0, 722, 490}, 682, {902, 702}, {302, 382});
    EXPECT_FALSE(placed.apart);
    EXPECT_EQ(placed.preview, QRect(8, 0, 902, 490));
    EXPECT_EQ(placed.main, QRect(910 - 722, 0, 722, 490));
}

TEST(PreviewPlacement, AWindowOffTheScreenIsBroughtBackAndTheFullSizeUsedWhereItFits) {
    const QRect available(0, 0, 1920, 1050);
    // Half off the left edge of the screen.
    const PreviewPlacement placed =
        place_preview(available, {-300, 40, 722, 822}, 682, {902, 702}, {482, 382});
    EXPECT_EQ(placed.main.topLeft(), QPoint(0, 40));
    EXPECT_EQ(placed.preview.size(), QSize(902, 702));
    // Against the main window's side and level with its top.
    EXPECT_EQ(placed.preview.topLeft(), QPoint(722, 40));
}

}  // namespace
}  // namespace tolvane::testing
