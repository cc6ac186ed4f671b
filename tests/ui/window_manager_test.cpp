// The real window on a real X server with a window manager that frames it (tests/ui/
// under_window_manager.sh starts both): the start button lies wholly on the screen at first
// start and maximised, "More options" closed or open, in both languages; the preview opens beside
// the window where the screen holds both, else in front of it, in both languages; the summary of
// a run that ends while the user is in another program leaves the keyboard to that program.
#include "ui/preview_window.h"
#include "ui/summary_box.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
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

// The main window's controls a user needs while previewing: the folders and their Browse buttons,
// the resize and format sections, Start.
std::vector<std::pair<const char*, QWidget*>> controls_in_use(TolvaneApp& a) {
    std::vector<std::pair<const char*, QWidget*>> controls;
    for (const char* key : {"e_src", "b_src", "e_dst", "b_dst", "f3", "f4", "btn"})
        controls.emplace_back(key, a.w.at(key));
    return controls;
}

// The top-level window X shows at the centre of `widget`: the one in front there.
QWindow* in_front_at(QWidget* widget) {
    return QGuiApplication::topLevelAt(widget->mapToGlobal(widget->rect().center()));
}

TEST_F(UnderAWindowManager, ThePreviewOpensBesideTheWindowOrWhereNoneFitsInFrontOfIt) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by under_window_manager.sh";
    make_images(scratch.path() / "photos", 2, 400, 300);
    for (const char* lang : {"fr", "en"}) {
        store_settings(std::string("{\"lang\": \"") + lang + "\"}");
        TolvaneApp& a = open();
        a.set_src_dir(qpath(scratch.path() / "photos"));
        a.root->show();
        const QRect available = a.root->screen()->availableGeometry();
        ASSERT_TRUE(wait_until(
            [&] {
                return a.root->frameGeometry() != a.root->geometry() &&
                       available.contains(a.root->frameGeometry());
            },
            10000))
            << lang << ": main window's frame " << text_of(a.root->frameGeometry());
        const QSize main_size = a.root->size();
        // The narrowest main window (680) and preview (300) with their frames hold side by side
        // from a screen about 1000 px wide: 1024x768, 1920x1080; not 1366x768 at a scaling of 1.5
        // (910 px) nor at 2, nor 1600x1200 at 2.
        const bool both_fit = available.width() >= 1000;
        a.show_preview();
        PreviewWindow& preview = *a.preview();
        const auto preview_frame = [&] { return preview.frameGeometry(); };
        const auto clear_of_controls = [&] {
            for (const auto& [key, control] : controls_in_use(a)) {
                if (preview_frame().intersects(on_screen(control)))
                    return false;
            }
            return true;
        };
        const auto framed = [&] {
            return preview.frameGeometry() != preview.geometry() &&
                   available.contains(preview_frame()) &&
                   available.contains(a.root->frameGeometry());
        };
        if (both_fit) {
            EXPECT_TRUE(wait_until(
                [&] {
                    return framed() && !preview_frame().intersects(a.root->frameGeometry()) &&
                           clear_of_controls();
                },
                10000))
                << lang << ": preview " << text_of(preview_frame()) << ", main window "
                << text_of(a.root->frameGeometry()) << ", available " << text_of(available);
        } else {
            // In front of the main window, as large as the screen lets it, against the top right
            // corner; the main window keeps its size. (A fractional scaling rounds the frame by a
            // few pixels.)
            const auto near = [](int x, int y) { return std::abs(x - y) <= 4; };
            EXPECT_TRUE(wait_until(
                [&] {
                    const QRect frame = preview_frame();
                    return framed() && near(frame.right(), available.right()) &&
                           near(frame.top(), available.top()) &&
                           near(frame.width(), std::min(available.width(), 900)) &&
                           frame.height() + 4 >= std::min(available.height(), 680) &&
                           in_front_at(a.w.at("btn")) == preview.windowHandle();
                },
                10000))
                << lang << ": preview " << text_of(preview_frame()) << ", main window "
                << text_of(a.root->frameGeometry()) << ", available " << text_of(available)
                << ", in front " << (in_front_at(a.w.at("btn")) == preview.windowHandle());
            EXPECT_LE(std::abs(a.root->width() - main_size.width()), 1) << lang;
            EXPECT_LE(std::abs(a.root->height() - main_size.height()), 1) << lang;
        }
        // Every control of the preview lies whole inside it, whatever its width.
        for (const char* key :
             {"b_prev", "cb_file", "b_next", "b_side", "b_split", "b_fit", "b_actual"}) {
            QWidget* control = preview.w.at(key);
            EXPECT_TRUE(QRect(preview.mapToGlobal(QPoint(0, 0)), preview.size())
                            .contains(on_screen(control)))
                << lang << " " << key << " " << text_of(on_screen(control)) << " in "
                << text_of(preview.geometry());
        }
        root.reset();
    }
}

// Framed by the window manager: it has handled the window's mapping.
bool framed(const QWidget* window) {
    return window->isVisible() && window->frameGeometry() != window->geometry();
}

// On the screen: under a window manager, a window is mapped only once it has taken it.
bool exposed(const QWidget* window) {
    return window->windowHandle() && window->windowHandle()->isExposed();
}

// The summary of a run that ended while the user is in another program, here a window of the
// test's own (the window decides so, tests/ui/run_told_outside_test.cpp): the box comes up and the
// keyboard stays with that program. Shown as a modal box, it takes the keyboard, which shows that
// the test can tell.
TEST_F(UnderAWindowManager, TheSummaryOfARunEndingElsewhereLeavesTheKeyboardWhereItIs) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by under_window_manager.sh";
    for (const bool take_keyboard : {false, true}) {
        SCOPED_TRACE(take_keyboard ? "taking the keyboard" : "leaving the keyboard");
        QWidget behind;
        QWidget other_program;
        other_program.setWindowTitle("another program");
        behind.show();
        other_program.show();
        ASSERT_TRUE(wait_until([&] { return framed(&behind) && framed(&other_program); }, 10000));
        other_program.activateWindow();
        ASSERT_TRUE(
            wait_until([&] { return QApplication::activeWindow() == &other_program; }, 10000));
        SummaryContent content{"Done", "1 image(s) processed.", {}, "Open folder", "Copy", false};
        content.take_keyboard = take_keyboard;
        SummaryBox box(&behind, content);
        bool checked = false;
        // Inside the box's wait: once the window manager has mapped it, and then a window shown
        // after it (so that it has handled the box whole, focus included: it takes the windows in
        // turn), whoever has the keyboard has it for good.
        const auto look = [&] {
            EXPECT_TRUE(wait_until([&] { return exposed(&box); }, 10000));
            QWidget later;
            later.setAttribute(Qt::WA_ShowWithoutActivating);
            later.show();
            EXPECT_TRUE(wait_until([&] { return exposed(&later); }, 10000));
            EXPECT_EQ(QApplication::activeWindow() == &other_program, !take_keyboard)
                << (QApplication::activeWindow()
                        ? QApplication::activeWindow()->windowTitle().toStdString()
                        : std::string("none active"));
            checked = true;
            box.accept();
        };
        QMetaObject::invokeMethod(&box, look, Qt::QueuedConnection);
        if (take_keyboard)
            box.exec();
        else
            box.wait_without_taking_keyboard();
        EXPECT_TRUE(checked);
    }
}

}  // namespace
}  // namespace tolvane::testing
