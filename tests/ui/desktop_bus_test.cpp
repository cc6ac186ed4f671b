/*
 * Plays the desktop's side of the session bus to check what the program sends there: the notice at
 * the end of a run, and the progress shown on the launcher entry. Two small QObject classes
 * receive the messages and keep them in vectors, and the tests compare those. Delivery goes
 * through the Qt event loop, so each test sends, then spins the loop in wait_for before it looks.
 * A running session bus is required.
 */
#include "ui/desktop_identity.h"
#include "ui/run_end_notice.h"
#include "ui/task_bar_progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace tolvane {
namespace {

// Runs the event loop until `done` holds; false after a bound far beyond any normal delivery.
bool wait_for(const std::function<bool()>& done) {
    // The steady clock is not moved by changes to the system time, so the bound stays 30 seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace

// A notification server as a desktop runs one on the session bus, keeping what it was asked.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // Keeps just the fields the test compares; the other arguments of the call are dropped in
    // Notify.
    struct Notice {
        QString app, icon, summary, body;
        QVariantMap hints;
    };
    std::vector<Notice> notices;

  public Q_SLOTS:
    // Qt derives the D-Bus signature from these parameter types, so their number, order and types
    // must match the Notify call of the desktop standard, including the unnamed ones.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        notices.push_back({app, icon, summary, body, hints});
        // The notice is stored before the count is taken, so the first id returned is 1; the
        // standard does not allow 0 as an id.
        return uint(notices.size());
    }
};

// What a dock hears of the launcher entry.
class LauncherListener : public QObject {
    Q_OBJECT
  public:
    std::vector<std::pair<QString, QVariantMap>> updates;
  public Q_SLOTS:
    // The slot's name and parameter types are also written as text in the SLOT macro of the
    // connect call below; changing one without the other makes that connect return false.
    void update(const QString& uri, const QVariantMap& properties) {
        updates.emplace_back(uri, properties);
    }
};

namespace {

TEST(RunEndNotice, ReachesTheDesktopsNotificationServerWithTheProgramsName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    NotificationServer server;
    // The name can have one owner at a time, so this fails on a bus where a real notification
    // server already holds it.
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &server,
                                   QDBusConnection::ExportAllSlots));
    tell_run_ended("Terminé", "Terminé : 3 traitée(s), 1 ignorée(s).");
    ASSERT_TRUE(wait_for([&] { return !server.notices.empty(); }));
    const NotificationServer::Notice& notice = server.notices.front();
    EXPECT_EQ(notice.app, "Tolvane");
    EXPECT_EQ(notice.icon, APPLICATION_ID);
    EXPECT_EQ(notice.summary, "Terminé");
    EXPECT_EQ(notice.body, "Terminé : 3 traitée(s), 1 ignorée(s).");
    EXPECT_EQ(notice.hints.value("desktop-entry").toString(), APPLICATION_ID);
    // sessionBus hands out a connection shared by the whole process, so the path and name would
    // otherwise stay taken after this test.
    bus.unregisterObject("/org/freedesktop/Notifications");
    bus.unregisterService("org.freedesktop.Notifications");
}

// The launcher entry follows the run by whole percents and goes at its end; a run of thousands
// of small files must not send thousands of signals.
TEST(TaskBarProgress, TellsTheLauncherEntryByWholePercentsAndClearsAtTheEnd) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    LauncherListener listener;
    // The empty service and path match any sender, so the listener need not know the bus name or
    // object path the progress is sent from.
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                            &listener, SLOT(update(QString, QVariantMap))));
    QWidget window;
    {
        TaskBarProgress progress(&window);
        progress.show(0.0);
        // 1000 files make ten steps to a percent: 0.001 to 0.009 are still 0 % and add nothing to
        // the signal already sent for 0.0.
        for (int file = 1; file <= 1000; ++file)
            progress.show(file / 1000.0);
        // 0 % to 100 % makes 101 signals. Clearing then adds one more, hence 102.
        ASSERT_TRUE(wait_for([&] { return listener.updates.size() >= 101; }));
        progress.clear();
        ASSERT_TRUE(wait_for([&] { return listener.updates.size() >= 102; }));
    }
    // The waits accept more signals than expected; this exact count is what fails if one is sent
    // per file.
    ASSERT_EQ(listener.updates.size(), 102u);
    const QString uri = QString("application://%1.desktop").arg(APPLICATION_ID);
    // Starting below zero lets the first share, 0.0, pass the strict comparison in the loop, which
    // also rules out the same percent sent twice.
    double before = -1;
    // Stops before the last update, which is the clearing one and is checked separately after the
    // loop.
    for (size_t k = 0; k + 1 < listener.updates.size(); ++k) {
        const auto& [to, properties] = listener.updates[k];
        EXPECT_EQ(to, uri);
        EXPECT_TRUE(properties.value("progress-visible").toBool());
        const double share = properties.value("progress").toDouble();
        EXPECT_GT(share, before);
        before = share;
    }
    EXPECT_DOUBLE_EQ(before, 1.0);
    EXPECT_EQ(listener.updates.back().first, uri);
    EXPECT_FALSE(listener.updates.back().second.value("progress-visible").toBool());
}

}  // namespace
}  // namespace tolvane

#include "desktop_bus_test.moc"
