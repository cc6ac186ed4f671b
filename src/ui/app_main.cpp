// Tolvane: the window program. It takes no command-line arguments.
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Sizes in points become 1.3 pixels each, as the layout was drawn for, but only at 100 % display
// scaling: a scaling the user chose stays as it is.
void set_interface_scaling() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || std::abs(screen->logicalDotsPerInch() - 96.0) > 0.5)
        return;
    const double scale = 1.3 * 72.0 / screen->logicalDotsPerInch();
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    QApplication::setFont(font);
    tolvane::interface_font_scale() = scale;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool dnd_available = tolvane::drop_support_available();
    QWidget root;
    set_interface_scaling();
    tolvane::QtDialogs dialogs;
    new tolvane::TolvaneApp(&root, dialogs, dnd_available);
    root.show();
    return app.exec();
}
