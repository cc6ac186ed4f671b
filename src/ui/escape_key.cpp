#include "escape_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace tolvane {

EscapeKey::EscapeKey(QWidget* window, std::function<bool()> act)
    : QObject(window), window_(window), act_(std::move(act)) {
    qApp->installEventFilter(this);
}

EscapeKey::~EscapeKey() {
    qApp->removeEventFilter(this);
}

bool EscapeKey::close_open_popup() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    // A completion list shown while its field keeps the keyboard.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::Popup && widget->isVisible()) {
            widget->hide();
            return true;
        }
    }
    return false;
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks whether a key is a shortcut before it delivers it, and a list closes itself on that
    // question: the popup is closed there, and the key that follows goes nowhere.
    static bool closed_a_popup = false;
    const bool asking = event->type() == QEvent::ShortcutOverride;
    if ((!asking && event->type() != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    if (!asking && std::exchange(closed_a_popup, false) && escape)
        return true;
    if (!escape)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool popup = widget->window()->windowType() == Qt::Popup;
    // A popup's own window, or one of ours with a popup over it: the popup goes, nothing else.
    if ((popup || widget->window() == window_) && close_open_popup()) {
        closed_a_popup = asking;
        return true;
    }
    if (asking || widget->window() != window_)
        return false;
    return act_();
}

}  // namespace tolvane
