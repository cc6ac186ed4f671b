#include "ui/task_bar_progress.h"

#include "ui/desktop_identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

namespace tolvane {

namespace {

// The launcher entry's progress that docks and task bars on Linux follow (KDE's, Dash to Dock,
// Plank, the Unity launcher), addressed by the program's menu entry.
void send_update(const QVariantMap& properties) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal("/org/tolvane/Tolvane/launcher",
                                                     "com.canonical.Unity.LauncherEntry", "Update");
    update << QString("application://%1.desktop").arg(APPLICATION_ID) << properties;
    bus.send(update);
}

}  // namespace

struct TaskBarProgress::System {
    double shown = -1;
};

TaskBarProgress::TaskBarProgress(QWidget* window) : window_(window), system_(new System) {}

TaskBarProgress::~TaskBarProgress() {
    if (system_->shown >= 0)
        clear();
    delete system_;
}

// The launcher entry has no colour for failures: `failing` shows on Windows' task bar only.
void TaskBarProgress::show(double share, bool failing) {
    share = std::clamp(share, 0.0, 1.0);
    shown_share_ = share;
    shown_failing_ = failing;
    // One signal per whole percent: a run of thousands of files would otherwise flood the bus.
    if (system_->shown >= 0 && int(share * 100) == int(system_->shown * 100))
        return;
    system_->shown = share;
    send_update({{"progress", share}, {"progress-visible", true}});
}

void TaskBarProgress::clear() {
    system_->shown = -1;
    shown_share_ = -1;
    shown_failing_ = false;
    send_update({{"progress-visible", false}});
}

}  // namespace tolvane
