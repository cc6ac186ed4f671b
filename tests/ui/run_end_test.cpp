// How the end of a run is told: the box's title, its folder button, the time taken, and the
// progress bar's colour.
#include "texts/size_texts.h"
#include "window_fixture.h"

#include <QPalette>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>

#include <atomic>
#include <functional>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using RunEnd = WindowTest;

// The colour the bar must have once a run is over. A run stopped before any file counts as plain,
// since nothing failed in it.
enum class Bar { plain, some_failed, all_failed };

// Runs each case in English and in French, in a newly opened window. Only the case with neither
// failures nor a stop, and the one with some failures, leave files behind, so only those two
// expect a folder button.
TEST_F(RunEnd, TheSummaryTellsAStopTheTimeTakenAndOffersTheFolderOnlyWhenSomethingWasWritten) {
    struct Case {
        const char* what;
        int good;
        int bad;
        bool stop_at_once;
        const char* title_en;
        const char* title_fr;
        bool folder_offered;
        Bar bar;
    };
    const Case cases[] = {
        {"all written", 2, 0, false, "Done", "Terminé", true, Bar::plain},
        {"some failed", 2, 1, false, "Done", "Terminé", true, Bar::some_failed},
        {"all failed", 0, 2, false, "Done", "Terminé", false, Bar::all_failed},
        {"stopped before any file", 3, 0, true, "Stopped", "Arrêté", false, Bar::plain},
    };
    // Counts on across both languages, so the eight passes use src0 to src7 and none finds images
    // left by another.
    int n = 0;
    for (const char* lang : {"en", "fr"}) {
        for (const Case& c : cases) {
            const std::string what = std::string(lang) + " " + c.what;
            const fs::path src = scratch.path() / ("src" + std::to_string(n++));
            make_images(src, c.good);
            for (int i = 0; i < c.bad; ++i)
                write_file(src / ("bad" + std::to_string(i) + ".png"), "not a picture");
            TolvaneApp& a = open();
            choose_language(a, lang);
            a.set_src_dir(qpath(src));
            a.batch_run().set_lanes(1);
            // The hook holds the file on the stop signal, so stop_flow() below comes before
            // anything is written. The minute is only an upper limit on that wait.
            if (c.stop_at_once) {
                a.batch_run().set_file_hook([](const std::string&, const StopSignal& stop) {
                    stop.wait(std::chrono::minutes(1));
                });
            }
            // Emptied before the run so that at(0) below is this run's summary and not an earlier
            // message.
            dialogs.calls.clear();
            a.start_flow();
            if (c.stop_at_once)
                a.stop_flow();
            ASSERT_TRUE(wait_for_summary()) << what;
            const auto summary = dialogs.of_kind("info").at(0);
            // Wrapping one side in std::string compares the text; two bare const char* would
            // compare addresses.
            EXPECT_EQ(summary.title,
                      QString::fromUtf8(lang == std::string("en") ? c.title_en : c.title_fr))
                << what;
            EXPECT_EQ(!summary.button.isEmpty(), c.folder_offered) << what;
            const QString time_taken = lang == std::string("en") ? "Time taken: " : "Durée : ";
            // Anchored at both ends, with seconds held to 00-59: "0:07" and "12:30" match after
            // the label, "0:60" and "0:7" do not.
            EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(time_taken) +
                                           "[0-9]+:[0-5][0-9]$")
                            .match(summary.time_taken)
                            .hasMatch())
                << what << ": " << summary.time_taken.toStdString();
            // Plain is read from the style in use, so the test does not depend on one platform's
            // highlight colour.
            const QColor plain = a.progress->style()->standardPalette().color(QPalette::Highlight);
            const QColor shown = a.progress->palette().color(QPalette::Highlight);
            EXPECT_EQ(shown == plain, c.bar == Bar::plain) << what;
            // This bound and the amber one below exclude each other: with red 200, green 99 passes
            // here, green 101 passes there, and green 100 passes neither.
            if (c.bar == Bar::all_failed) {
                EXPECT_GT(shown.red(), 2 * shown.green()) << what;
            }
            if (c.bar == Bar::some_failed) {
                // Amber, not the red of a run where nothing worked.
                EXPECT_GT(shown.green(), shown.red() / 2) << what;
                // The next run starts on the plain bar again.
                a.batch_run().set_file_hook([](const std::string&, const StopSignal& stop) {
                    stop.wait(std::chrono::minutes(1));
                });
                // The hook set above keeps this run from ending, so the colour read next is that
                // of a run under way.
                a.start_flow();
                EXPECT_EQ(a.progress->palette().color(QPalette::Highlight), plain) << what;
                a.stop_flow();
                dialogs.calls.clear();
                ASSERT_TRUE(wait_for_summary()) << what;
            }
            root.reset();
        }
    }
}

// The bytes of every file in a folder, as they lie there.
std::uintmax_t bytes_in(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    // A folder that does not exist counts as 0 bytes; the iterator would throw on it.
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return bytes;
}

// A message without a line break comes back whole, and one ending in a break gives an empty
// string.
QString last_line(const QString& message) {
    return message.split('\n').last();
}

// Three runs share one window and their order matters: the second needs the files of the first,
// and the third compares its bytes with the first run's total.
TEST_F(RunEnd, TheSummaryEndsWithTheBytesWrittenAndAStoppedRunWithTheFilesItKept) {
    for (const char* lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        const fs::path src = scratch.path() / (std::string("src_") + lang);
        const fs::path dst = scratch.path() / (std::string("dst_") + lang);
        make_images(src, 3, 90, 70);
        TolvaneApp& a = open();
        choose_language(a, lang);
        a.set_src_dir(qpath(src));
        a.set_dst_dir(qpath(dst));
        // With one lane the files go one after another, so holding the second leaves exactly one
        // written.
        a.batch_run().set_lanes(1);

        // Every file written: the size of what lies in the destination.
        dialogs.calls.clear();
        a.start_flow();
        ASSERT_TRUE(wait_for_summary());
        // Measured on disk, independently of the figure the summary reports.
        const std::uintmax_t all = bytes_in(dst);
        ASSERT_GT(all, 0u);
        EXPECT_EQ(last_line(dialogs.of_kind("info").at(0).text),
                  QString::fromStdString(t("done_bytes", {{"size", file_size_text(all)}})));

        // Run again without overwriting: every file skipped, nothing written.
        dialogs.calls.clear();
        a.start_flow();
        ASSERT_TRUE(wait_for_summary());
        EXPECT_EQ(last_line(dialogs.of_kind("info").at(0).text),
                  QString::fromStdString(t("done_bytes", {{"size", file_size_text(0)}})));

        // Stopped once the first file is written: that file and its bytes, nothing of the rest.
        fs::remove_all(dst);
        // Atomic because the hook may run on another thread than the test. The first call sees 0
        // and passes; the second sees 1 and waits.
        std::atomic<int> started = 0;
        a.batch_run().set_file_hook([&started](const std::string&, const StopSignal& stop) {
            if (started++ > 0)
                stop.wait(std::chrono::minutes(1));
        });
        dialogs.calls.clear();
        a.start_flow();
        // Stopping before the bar reaches 1 could cost the first file too, and the expected count
        // of 1 would fail.
        ASSERT_TRUE(wait_until([&] { return a.progress->value() == 1; }));
        a.stop_flow();
        ASSERT_TRUE(wait_for_summary());
        const auto summary = dialogs.of_kind("info").at(0);
        EXPECT_EQ(summary.title, QString::fromStdString(t("stopped_title")));
        const std::uintmax_t one = bytes_in(dst);
        ASSERT_GT(one, 0u);
        EXPECT_LT(one, all);
        EXPECT_EQ(last_line(summary.text),
                  QString::fromStdString(
                      t("stopped_written", {{"ok", "1"}, {"size", file_size_text(one)}})));
        // The hook holds a reference to started, which ends with this pass of the loop, so it is
        // taken out first.
        a.batch_run().set_file_hook(nullptr);
        root.reset();
    }
}

}  // namespace
}  // namespace tolvane::testing
