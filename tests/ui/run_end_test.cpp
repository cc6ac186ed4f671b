// How the end of a run is told: the box's title, its folder button, the time taken, and the
// progress bar's colour.
#include "window_fixture.h"

#include <QPalette>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>

#include <functional>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using RunEnd = WindowTest;

enum class Bar { plain, some_failed, all_failed };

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
            if (c.stop_at_once) {
                a.batch_run().set_file_hook([](const std::string&, const StopSignal& stop) {
                    stop.wait(std::chrono::minutes(1));
                });
            }
            dialogs.calls.clear();
            a.start_flow();
            if (c.stop_at_once)
                a.stop_flow();
            ASSERT_TRUE(wait_for_summary()) << what;
            const auto summary = dialogs.of_kind("info").at(0);
            EXPECT_EQ(summary.title,
                      QString::fromUtf8(lang == std::string("en") ? c.title_en : c.title_fr))
                << what;
            EXPECT_EQ(!summary.button.isEmpty(), c.folder_offered) << what;
            const QString time_taken = lang == std::string("en") ? "Time taken: " : "Durée : ";
            EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(time_taken) +
                                           "[0-9]+:[0-5][0-9]$")
                            .match(summary.time_taken)
                            .hasMatch())
                << what << ": " << summary.time_taken.toStdString();
            const QColor plain = a.progress->style()->standardPalette().color(QPalette::Highlight);
            const QColor shown = a.progress->palette().color(QPalette::Highlight);
            EXPECT_EQ(shown == plain, c.bar == Bar::plain) << what;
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

}  // namespace
}  // namespace tolvane::testing
