#include "ui/run_end_notice.h"

#include "ui/desktop_identity.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace tolvane {

// Windows shows a tray icon's message as a notification; the icon goes once it has been read.
void tell_run_ended(const QString& title, const QString& body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    auto* tray = new QSystemTrayIcon(window_icon());
    tray->show();
    tray->showMessage(title, body, QSystemTrayIcon::Information);
    QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, &QObject::deleteLater);
    QTimer::singleShot(30'000, tray, &QObject::deleteLater);
}

}  // namespace tolvane
