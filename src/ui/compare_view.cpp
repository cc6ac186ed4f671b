#include "compare_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tolvane {
namespace {

constexpr int GAP = 6;      // between the two halves side by side
constexpr int CHECKER = 8;  // the side of a square of the pattern under transparent parts

// The usual light and mid grey squares, so that transparency reads as such and not as a colour
// of the picture or of the empty area around it.
QBrush checkerboard() {
    QPixmap tile(2 * CHECKER, 2 * CHECKER);
    tile.fill(QColor(0xcc, 0xcc, 0xcc));
    QPainter painter(&tile);
    const QColor dark(0x99, 0x99, 0x99);
    painter.fillRect(CHECKER, 0, CHECKER, CHECKER, dark);
    painter.fillRect(0, CHECKER, CHECKER, CHECKER, dark);
    return QBrush(tile);
}

}  // namespace

CompareView::CompareView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void CompareView::set_pictures(const QImage& source, const QImage& output) {
    // A new picture of the same size keeps the place the user was looking at.
    const bool same_size = output.size() == output_.size();
    // The sizes have to be compared before these assignments, while output_ still holds the
    // previous picture.
    source_ = source;
    output_ = output;
    message_.clear();
    if (!same_size)
        pan_ = QPoint();
    clamp_pan();
    update_cursor();
    update();
}

void CompareView::set_message(const QString& message) {
    message_ = message;
    update_cursor();
    update();
}

void CompareView::set_captions(const QString& source, const QString& output) {
    source_caption_ = source;
    output_caption_ = output;
    update();
}

// The layout decides the pane width and with it how far the picture can be panned, so the pan is
// clamped again.
void CompareView::set_layout(Layout layout) {
    layout_ = layout;
    clamp_pan();
    update();
}

void CompareView::set_zoom(Zoom zoom) {
    zoom_ = zoom;
    clamp_pan();
    update_cursor();
    update();
}

void CompareView::set_split(int per_mille) {
    // At 0 the overlay shows only the output, at 1000 only the source.
    split_ = std::clamp(per_mille, 0, 1000);
    update();
}

QRect CompareView::pane(int index) const {
    if (panes() == 1)
        return rect();
    // A widget 1006 wide gives two panes of 500, the right one starting at 506. With an odd
    // remainder the division rounds down and one column at the right edge stays free.
    const int width = (this->width() - GAP) / 2;
    return QRect(index * (width + GAP), 0, width, height());
}

double CompareView::scale() const {
    // One pixel of the picture on one pixel of the screen, however the desktop is scaled.
    const double real = 1.0 / devicePixelRatioF();
    if (output_.isNull() || zoom_ == Zoom::actual)
        return real;
    const QRect area = pane(0);
    // Including the actual-size factor in the minimum means that fitting shrinks a large picture
    // but never enlarges a small one.
    return std::min(
        {real, double(area.width()) / output_.width(), double(area.height()) / output_.height()});
}

QSize CompareView::shown_size() const {
    return (QSizeF(output_.size()) * scale()).toSize();
}

// Keeps the pan between 0 and the part of the picture that overflows the pane: 1000 shown in a
// pane of 400 allows 0 to 600. A picture that fits gets 0, so switching to the fitted zoom also
// drops the earlier pan.
void CompareView::clamp_pan() {
    const QRect area = pane(0);
    const QSize shown = shown_size();
    const int max_x = std::max(0, shown.width() - area.width());
    const int max_y = std::max(0, shown.height() - area.height());
    pan_ = QPoint(std::clamp(pan_.x(), 0, max_x), std::clamp(pan_.y(), 0, max_y));
}

void CompareView::update_cursor() {
    const QSize shown = shown_size();
    const bool pannable = has_pictures() && zoom_ == Zoom::actual &&
                          (shown.width() > pane(0).width() || shown.height() > pane(0).height());
    setCursor(pannable ? (dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
}

QRectF CompareView::placed(const QRect& area) const {
    const double s = scale();
    const QSizeF shown(output_.width() * s, output_.height() * s);
    // The picture's top left in a pane: centred when it fits, else at the pan.
    const double x =
        shown.width() <= area.width() ? (area.width() - shown.width()) / 2 : -double(pan_.x());
    const double y =
        shown.height() <= area.height() ? (area.height() - shown.height()) / 2 : -double(pan_.y());
    return QRectF(area.topLeft() + QPointF(x, y), shown);
}

double CompareView::split_line_x() const {
    // Across the part of the picture in view, so that at real size, where the picture is wider
    // than the view, the line is always there to be seen and moved.
    const QRectF seen = placed(pane(0)) & QRectF(pane(0));
    return seen.left() + seen.width() * split_ / 1000.0;
}

void CompareView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!has_pictures()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                         message_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ == Zoom::fit);
    // Transparent parts over the pattern, which stays put while the picture pans.
    const auto draw = [&](const QRectF& target, const QImage& image) {
        if (image.hasAlphaChannel())
            painter.fillRect(target, checkerboard());
        painter.drawImage(target, image);
    };
    const auto caption = [&](const QRect& area, const QString& text, Qt::Alignment side) {
        if (text.isEmpty())
            return;
        const QRect box = painter.fontMetrics()
                              .boundingRect(text)
                              .adjusted(-6, -3, 6, 3)
                              .translated(-painter.fontMetrics().boundingRect(text).topLeft());
        QRect at = box;
        at.moveTop(area.top() + 6);
        if (side & Qt::AlignRight)
            at.moveRight(area.right() - 6);
        else
            at.moveLeft(area.left() + 6);
        painter.fillRect(at, QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(at, Qt::AlignCenter, text);
    };
    if (layout_ == Layout::side_by_side) {
        const QRect left = pane(0);
        const QRect right = pane(1);
        painter.save();
        painter.setClipRect(left);
        draw(placed(left), source_);
        painter.restore();
        painter.save();
        painter.setClipRect(right);
        draw(placed(right), output_);
        painter.restore();
        caption(left, source_caption_, Qt::AlignLeft);
        caption(right, output_caption_, Qt::AlignLeft);
        return;
    }
    const QRect area = pane(0);
    const QRectF target = placed(area);
    const double line = split_line_x();
    painter.save();
    painter.setClipRect(QRectF(area.left(), area.top(), line - area.left(), area.height()));
    draw(target, source_);
    painter.restore();
    painter.save();
    painter.setClipRect(QRectF(line, area.top(), area.right() + 1 - line, area.height()));
    draw(target, output_);
    painter.restore();
    const QRectF seen = target & QRectF(area);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(QPointF(line, seen.top()), QPointF(line, seen.bottom()));
    caption(area, source_caption_, Qt::AlignLeft);
    caption(area, output_caption_, Qt::AlignRight);
}

void CompareView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && zoom_ == Zoom::actual && has_pictures()) {
        dragging_ = true;
        drag_from_ = event->position().toPoint();
        pan_at_drag_ = pan_;
        update_cursor();
    }
}

void CompareView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    // Working from the pan at the press, not from the last move, avoids adding up clamped steps.
    // Subtracting makes the picture follow the pointer: 30 to the right turns a pan of 100 into
    // 70.
    pan_ = pan_at_drag_ - (event->position().toPoint() - drag_from_);
    clamp_pan();
    update();
}

void CompareView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    update_cursor();
}

// A larger pane leaves less overflow, so a pan that was valid before may now be too far, and the
// picture may no longer need the hand cursor.
void CompareView::resizeEvent(QResizeEvent*) {
    clamp_pan();
    update_cursor();
}

}  // namespace tolvane
