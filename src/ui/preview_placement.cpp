#include "preview_placement.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tolvane {
namespace {

// `frame` moved as little as possible so that it lies inside `area`; a frame larger than the area
// keeps its top left corner on the area's.
QRect moved_inside(QRect frame, const QRect& area) {
    frame.moveLeft(std::clamp(frame.left(), area.left(),
                              std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

bool holds(const QRect& region, const QSize& least) {
    return region.width() >= least.width() && region.height() >= least.height();
}

// The preview in the free part of the available area on one side of the main window, as near to
// it as the side allows; nothing when that side has no room for the least size.
std::optional<QRect> beside(const QRect& available, const QRect& main, const QSize& wanted,
                            const QSize& least) {
    enum class Side { right, left, below, above };
    const std::pair<Side, QRect> sides[] = {
        {Side::right, QRect(QPoint(main.right() + 1, available.top()), available.bottomRight())},
        {Side::left, QRect(available.topLeft(), QPoint(main.left() - 1, available.bottom()))},
        {Side::below, QRect(QPoint(available.left(), main.bottom() + 1), available.bottomRight())},
        {Side::above, QRect(available.topLeft(), QPoint(available.right(), main.top() - 1))},
    };
    for (const auto& [side, region] : sides) {
        if (!region.isValid() || !holds(region, least))
            continue;
        QRect preview(QPoint(), wanted.boundedTo(region.size()));
        // Against the main window's edge on that side, level with it where the side allows.
        switch (side) {
            case Side::right:
                preview.moveTopLeft({region.left(), main.top()});
                break;
            case Side::left:
                preview.moveTopLeft({region.right() + 1 - preview.width(), main.top()});
                break;
            case Side::below:
                preview.moveTopLeft({main.left(), region.top()});
                break;
            case Side::above:
                preview.moveTopLeft({main.left(), region.bottom() + 1 - preview.height()});
                break;
        }
        return moved_inside(preview, region);
    }
    return std::nullopt;
}

}  // namespace

PreviewPlacement place_preview(const QRect& available, const QRect& main, int main_least_width,
                               const QSize& wanted, const QSize& least) {
    PreviewPlacement placed;
    placed.main = moved_inside(main, available);
    if (const auto preview = beside(available, placed.main, wanted, least)) {
        placed.preview = *preview;
        return placed;
    }
    // No side has room where the main window stands: against the left edge, then narrowed, it
    // leaves the right part of the screen free.
    for (const int width : {placed.main.width(), std::min(placed.main.width(), main_least_width)}) {
        const QRect moved(available.left(), placed.main.top(), width, placed.main.height());
        if (const auto preview = beside(available, moved, wanted, least)) {
            placed.main = moved;
            placed.preview = *preview;
            return placed;
        }
    }
    // A screen too small for both windows whole: any part of the main window the preview hid
    // would hold controls (its rows span its width), and a strip of preview beside it would show
    // too little to judge. The preview takes the screen, in front, as far as its full size goes
    // (against the right edge, where the main window, brought forward, leaves it in view); the
    // main window stays where the user left it (inside the area), behind, until they go back.
    placed.apart = false;
    const QSize size = wanted.boundedTo(available.size());
    placed.preview = QRect(QPoint(available.right() + 1 - size.width(), available.top()), size);
    return placed;
}

}  // namespace tolvane
