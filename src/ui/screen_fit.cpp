#include "screen_fit.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tolvane {
namespace {

// At a fractional scaling Qt rounds the frame's screen pixels to the nearest of its own: a side
// may be a fraction of a pixel wider than it says, enough to push the frame's edge off the screen.
QMargins rounded_up(const QMargins& frame, qreal device_pixel_ratio) {
    if (device_pixel_ratio == std::floor(device_pixel_ratio))
        return frame;
    const auto up = [](int side) { return side > 0 ? side + 1 : 0; };
    return {up(frame.left()), up(frame.top()), up(frame.right()), up(frame.bottom())};
}

}  // namespace

QSize ScreenRoom::client() const {
    return QSize(std::max(0, available.width() - frame.left() - frame.right()),
                 std::max(0, available.height() - frame.top() - frame.bottom()));
}

QPoint ScreenRoom::frame_position(QPoint frame_top_left, const QSize& size) const {
    const QSize outer = size.grownBy(frame);
    // A frame larger than the area keeps its top left corner, and so its title bar, on screen.
    const int x = std::clamp(frame_top_left.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(frame_top_left.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height()));
    return {x, y};
}

FrameWatch::FrameWatch(QWidget* window, std::function<void(const QMargins& frame)> changed)
    : QObject(window), window_(window), changed_(std::move(changed)) {
    window->installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event) {
    // The window manager's answer comes as the window is moved into its frame, or with the first
    // paint of the framed window, whichever Qt hears first.
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::UpdateRequest:
        case QEvent::WindowStateChange:
            if (watched == window_ && window_->windowHandle()) {
                const QMargins frame = rounded_up(window_->windowHandle()->frameMargins(),
                                                  window_->devicePixelRatio());
                if (frame != known_) {
                    known_ = frame;
                    changed_(frame);
                }
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tolvane
