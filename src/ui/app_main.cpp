// Tolvane: the window program. Its arguments are what a file manager hands over ("tolvane %F"):
// a folder, or files of one folder, become the source folder; anything else is ignored.
#include "core/batch_run.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "ui/desktop_identity.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/start_arguments.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <string>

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

// Many files on many lanes convert in worker processes of tolvane-batch, installed beside this
// program; without it, every lane is a thread of the window's own process.
void use_worker_processes(tolvane::BatchRun& run) {
    try {
        const std::filesystem::path self = tolvane::platform::own_program();
        const std::filesystem::path worker =
            self.parent_path() / ("tolvane-batch" + self.extension().string());
        std::error_code ec;
        if (std::filesystem::is_regular_file(worker, ec))
            run.set_worker_program(worker, {std::string(tolvane::LANE_WORKER_OPTION)});
    } catch (const std::exception&) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets a Wayland compositor and the task bar match the window with its menu entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tolvane::APPLICATION_ID));
    const bool dnd_available = tolvane::drop_support_available();
    QWidget root;
    set_interface_scaling();
    tolvane::QtDialogs dialogs;
    auto* tolvane_app = new tolvane::TolvaneApp(&root, dialogs, dnd_available);
    use_worker_processes(tolvane_app->batch_run());
    // QApplication has taken out the options meant for Qt itself (-style, -platform...). The
    // names are taken as bytes: one that is not text in the system's encoding is still found
    // (on Windows they are UTF-8, from the command line itself, not argv's ANSI code page).
    QList<QByteArray> arguments;
    for (const std::string& argument : tolvane::platform::command_arguments(argc, argv))
        arguments << QByteArray::fromStdString(argument);
    tolvane::apply_start_arguments(*tolvane_app, arguments);
    root.show();
    return app.exec();
}
