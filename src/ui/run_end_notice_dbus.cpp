#include "ui/run_end_notice.h"

#include "ui/desktop_identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tolvane {

// The freedesktop notifications every Linux desktop serves on the session bus.
void tell_run_ended(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                         "/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    hints["desktop-entry"] = QString(APPLICATION_ID);
    notify << QString("Tolvane") << uint(0) << QString(APPLICATION_ID) << title << body
           << QStringList() << hints << int(-1);
    // Sent without waiting for the reply: a desktop with no notification server loses nothing.
    bus.send(notify);
}

}  // namespace tolvane
