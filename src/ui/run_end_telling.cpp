#include "ui/run_end_telling.h"

#include <QApplication>
#include <QWidget>

namespace tolvane {

bool run_end_told_by_desktop(std::chrono::milliseconds took, bool window_in_use) {
    return took > LONG_RUN && !window_in_use;
}

bool window_in_use(const QWidget* window) {
    // The windows it owns are its children, each a window of its own: isAncestorOf stops at them.
    for (const QWidget* active = QApplication::activeWindow(); active;
         active = active->parentWidget()) {
        if (active == window)
            return true;
    }
    return false;
}

}  // namespace tolvane
