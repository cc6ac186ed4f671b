/*
 * Lets a label stand in for a button's own text by passing clicks and the accessible name on to
 * the button, and paints short signs into icons.
 */
#include "button_words.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace tolvane {

ButtonWords::ButtonWords(QAbstractButton* button, QWidget* parent)
    : QLabel(parent), button_(button) {
    setBuddy(button);
}

void ButtonWords::set_words(const QString& words) {
    setText(words);
    button_->setAccessibleName(words);
}

void ButtonWords::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The release counts only inside the label, so dragging off the words before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && button_->isEnabled() && rect().contains(event->pos()))
        button_->click();
}

QIcon sign_icon(const QString& sign, const QWidget* button) {
    const int side = button->fontMetrics().height();
    const qreal ratio = button->devicePixelRatioF();
    // Sized in device pixels but drawn in logical ones: side 20 at ratio 1.5 makes 30 by 30
    // pixels, painted as 20 by 20.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(button->font());
    painter.setPen(button->palette().color(QPalette::ButtonText));
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, sign);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace tolvane
