#pragma once

#include <QRect>
#include <QSize>

namespace tolvane {

// Where the preview window and the main window go, frames included, in screen coordinates.
struct PreviewPlacement {
    QRect main;
    QRect preview;
    // False only on a screen too small for both windows side by side at their least sizes: the
    // preview then takes the available area up to its full size, over the main window, which
    // keeps its size.
    bool apart = true;
};

// Places a preview whose frame would be `wanted` (at least `least`) beside the main window's
// frame `main`, on the side with room for it, else below or above it; where no side has room, the
// main window moves within `available` towards one edge, then narrows down to `main_least_width`,
// to make room. Neither window ever leaves the available area; where even that leaves no room,
// the preview takes the available area (up to `wanted`, against its top right corner) and the
// main window keeps its place and size.
PreviewPlacement place_preview(const QRect& available, const QRect& main, int main_least_width,
                               const QSize& wanted, const QSize& least);

}  // namespace tolvane
