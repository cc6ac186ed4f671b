// The real window on a real X server with a window manager that frames it (tests/ui/
// under_window_manager.sh starts both): the start button lies wholly on the screen at first
// start and maximised, "More options" closed or open, in both languages.
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace tolvane::testing {
namespace {

using UnderAWindowManager = WindowTest;

QRect on_screen(QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

std::string text_of(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.x()) + "+" + std::to_string(r.y());
}

TEST_F(UnderAWindowManager, TheStartButtonLiesOnTheScreenAtFirstStartAndMaximised) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by under_window_manager.sh";
    for (const bool more_options : {false, true}) {
        for (const char* lang : {"fr", "en"}) {
            const std::string what = std::string(lang) + (more_options ? " with More options" : "");
            // The window as a new user first sees it: its language and "More options" remembered
            // from an earlier start.
            store_settings(std::string("{\"lang\": \"") + lang + "\"}");
            write_file(settings_folder / "recent.json",
                       more_options ? "{\"more_options\": true}" : "{}");
            TolvaneApp& a = open();
            a.root->show();
            const QRect available = a.root->screen()->availableGeometry();
            QWidget* start = a.w.at("btn");
            // Framed by the window manager, then fitted to that frame.
            ASSERT_TRUE(wait_until(
                [&] {
                    return a.root->frameGeometry() != a.root->geometry() &&
                           available.contains(a.root->frameGeometry()) &&
                           available.contains(on_screen(start));
                },
                10000))
                << what << ": frame " << text_of(a.root->frameGeometry()) << ", start button "
                << text_of(on_screen(start)) << ", available " << text_of(available);
            EXPECT_EQ(static_cast<QAbstractButton*>(a.w.at("b_more"))->isChecked(), more_options);

            a.root->showMaximized();
            EXPECT_TRUE(wait_until(
                [&] {
                    return a.root->isMaximized() && available.contains(a.root->frameGeometry()) &&
                           available.contains(on_screen(start)) &&
                           a.root->height() + 16 >= available.height() * 3 / 4;
                },
                10000))
                << what << " maximised: frame " << text_of(a.root->frameGeometry())
                << ", start button " << text_of(on_screen(start)) << ", available "
                << text_of(available);
            root.reset();
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
