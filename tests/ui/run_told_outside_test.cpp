// What a run tells beyond its window: the files under way on the status line before any has
// finished, the progress on the task bar, and at the end of a long run the desktop's notice and a
// summary that leaves the keyboard to the program the user went to.
#include "ui/task_bar_progress.h"
#include "window_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using RunToldOutside = WindowTest;

// Files held by name on a lane's thread until the test lets them go, or the run is destroyed.
class Gate {
  public:
    void hold(const std::string& name) {
        std::unique_lock lock(mutex_);
        held_.insert(name);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_all_ || open_.count(name); });
    }
    void open(const std::string& name) {
        std::lock_guard lock(mutex_);
        open_.insert(name);
        changed_.notify_all();
    }
    void open_all() {
        std::lock_guard lock(mutex_);
        open_all_ = true;
        changed_.notify_all();
    }
    std::set<std::string> held() {
        std::lock_guard lock(mutex_);
        return held_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_, open_;
    bool open_all_ = false;
};

// Lets the held files go and closes the window before the gate goes, whichever way the test
// ends: the window's run waits for its lanes as it closes.
struct OpenAndClose {
    Gate& gate;
    std::unique_ptr<QWidget>& root;
    ~OpenAndClose() {
        gate.open_all();
        root.reset();
    }
};

// Three lanes, each file held once the window has been told it began.
TEST_F(RunToldOutside, UntilAFileFinishesTheStatusNamesTheFilesUnderWayThenTheOneJustFinished) {
    const fs::path src = scratch.path() / "src";
    make_images(src, 3);
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.set_dst_dir(qpath(scratch.path() / "out"));
    a.batch_run().set_lanes(3);
    Gate gate;
    const OpenAndClose open_and_close{gate, root};
    a.set_file_begun_hook([&gate](const std::string& name) { gate.hold(name); });
    a.start_flow();
    EXPECT_EQ(a.status->text(), "[0/3]");
    // On the task bar from the start.
    EXPECT_EQ(a.task_bar().shown_share(), 0.0);
    ASSERT_TRUE(wait_until([&] { return gate.held().size() == 3; }));
    QCoreApplication::processEvents();
    const QString count = "[0/3] ";
    const QString status = a.status->text();
    ASSERT_TRUE(status.startsWith(count)) << status.toStdString();
    QStringList names = status.mid(count.size()).split(", ");
    names.sort();
    EXPECT_EQ(names, QStringList({"img0.png", "img1.png", "img2.png"})) << status.toStdString();
    EXPECT_EQ(a.progress->value(), 0);

    // One finishes: the usual count and its name, which the others still under way leave.
    const std::string first = *gate.held().begin();
    gate.open(first);
    ASSERT_TRUE(wait_until([&] { return a.progress->value() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(a.status->text(), QString("[1/3] %1").arg(QString::fromStdString(first)));
    EXPECT_NEAR(a.task_bar().shown_share(), 1.0 / 3, 1e-9);
    EXPECT_FALSE(a.task_bar().shown_failing());

    gate.open_all();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_EQ(a.status->text(),
              QString::fromStdString(t("done_status", {{"ok", "3"}, {"sk", "0"}})));
    // The task bar shows nothing once the run is over.
    EXPECT_LT(a.task_bar().shown_share(), 0);
}

TEST_F(RunToldOutside, TheTaskBarShowsTheShareFinishedAndFailingFromTheFirstFailure) {
    const fs::path src = scratch.path() / "src";
    make_images(src, 2);
    write_file(src / "bad.png", "not a picture");
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.set_dst_dir(qpath(scratch.path() / "out"));
    a.batch_run().set_lanes(3);
    Gate gate;
    const OpenAndClose open_and_close{gate, root};
    // The good files wait before they begin: the bad one finishes first.
    a.batch_run().set_file_hook([&gate](const std::string& name, const StopSignal&) {
        if (name != "bad.png")
            gate.hold(name);
    });
    a.start_flow();
    ASSERT_TRUE(wait_until([&] { return a.progress->value() == 1; }));
    EXPECT_NEAR(a.task_bar().shown_share(), 1.0 / 3, 1e-9);
    EXPECT_TRUE(a.task_bar().shown_failing());
    gate.open("img0.png");
    ASSERT_TRUE(wait_until([&] { return a.progress->value() == 2; }));
    EXPECT_NEAR(a.task_bar().shown_share(), 2.0 / 3, 1e-9);
    EXPECT_TRUE(a.task_bar().shown_failing()) << "a failure stays told";
    gate.open_all();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_LT(a.task_bar().shown_share(), 0);
    a.batch_run().set_file_hook(nullptr);
}

// Another top-level window of the test stands for the program the user went to. The run's clock
// is the test's: it moves only when the test moves it, between the start and the end.
TEST_F(RunToldOutside, ALongRunEndingElsewhereIsToldByTheDesktopAndItsSummaryLeavesTheKeyboard) {
    const struct {
        const char* what;
        std::chrono::milliseconds took;
        bool elsewhere;
        bool stopped;
        bool noticed;
    } cases[] = {
        {"long, elsewhere", 10'500ms, true, false, true},
        {"long, stopped, elsewhere", 42s, true, true, true},
        {"long, in the window", 10'500ms, false, false, false},
        {"short, elsewhere", 9'500ms, true, false, false},
        {"short, in the window", 2s, false, false, false},
    };
    int n = 0;
    for (const char* lang : {"en", "fr"}) {
        for (const auto& c : cases) {
            const std::string what = std::string(lang) + " " + c.what;
            const fs::path src = scratch.path() / ("src" + std::to_string(n++));
            make_images(src, 2);
            TolvaneApp& a = open();
            choose_language(a, lang);
            a.set_src_dir(qpath(src));
            a.batch_run().set_lanes(1);
            std::chrono::steady_clock::time_point now{};
            a.set_run_clock([&now] { return now; });
            std::vector<std::pair<QString, QString>> notices;
            a.set_run_end_notice([&notices](const QString& title, const QString& body) {
                notices.emplace_back(title, body);
            });
            QWidget other_program;
            root->show();
            other_program.show();
            QWidget* active = c.elsewhere ? &other_program : root.get();
            active->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(active)) << what;
            if (c.stopped) {
                a.batch_run().set_file_hook([](const std::string&, const StopSignal& stop) {
                    stop.wait(std::chrono::minutes(1));
                });
            }
            dialogs.calls.clear();
            a.start_flow();
            now += c.took;
            if (c.stopped)
                a.stop_flow();
            ASSERT_TRUE(wait_for_summary()) << what;
            const auto summary = dialogs.of_kind("info").at(0);
            EXPECT_EQ(summary.take_keyboard, !c.elsewhere) << what;
            EXPECT_EQ(summary.title,
                      QString::fromStdString(t(c.stopped ? "stopped_title" : "done")))
                << what;
            // The summary's time is the same clock's.
            EXPECT_TRUE(summary.time_taken.endsWith(
                clock_text(std::chrono::ceil<std::chrono::seconds>(c.took))))
                << what << ": " << summary.time_taken.toStdString();
            if (c.noticed) {
                ASSERT_EQ(notices.size(), 1u) << what;
                EXPECT_EQ(notices[0].first, summary.title) << what;
                EXPECT_EQ(notices[0].second, a.status->text()) << what;
            } else {
                EXPECT_TRUE(notices.empty()) << what;
            }
            a.batch_run().set_file_hook(nullptr);
            root.reset();
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
