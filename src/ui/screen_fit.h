#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace tolvane {

// The part of a screen a window may cover, and the frame its window manager draws around the
// window's own area (title bar and borders; none before the window is shown).
struct ScreenRoom {
    QRect available;
    QMargins frame;

    // The largest client area whose frame still lies inside the available area.
    QSize client() const;
    // Where a window whose client area is `size` goes, frame included, so that its frame lies
    // inside the available area and it moves as little as possible from `frame_top_left`.
    QPoint frame_position(QPoint frame_top_left, const QSize& size) const;
};

// Tells when the window manager has framed a top-level window, and again whenever its frame
// changes: Qt knows the frame only once the window is shown, from the window manager's answer.
class FrameWatch : public QObject {
    Q_OBJECT
  public:
    FrameWatch(QWidget* window, std::function<void(const QMargins& frame)> changed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    std::function<void(const QMargins&)> changed_;
    QMargins known_;
};

}  // namespace tolvane
