// The window on small and scaled screens: the sections scroll, the run's controls stay in view.
#include "texts/texts.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace tolvane::testing {
namespace {

using WindowOnScreens = WindowTest;

// Layout passes are posted events: run them all.
void settle(QWidget* root) {
    for (int i = 0; i < 3; ++i) {
        root->layout()->activate();
        QCoreApplication::processEvents();
    }
}

QScrollArea* sections_of(const TolvaneApp& a) {
    return static_cast<QScrollArea*>(a.w.at("scroll"));
}

bool scrolls(const TolvaneApp& a) {
    const QScrollArea* scroll = sections_of(a);
    return scroll->verticalScrollBar()->maximum() > 0 ||
           scroll->horizontalScrollBar()->maximum() > 0;
}

bool inside(QWidget* widget, QWidget* area) {
    const QRect shown(widget->mapTo(area, QPoint(0, 0)), widget->size());
    return area->rect().contains(shown);
}

// Whole, or as much of it as the view can hold from its left end on.
bool in_view(QWidget* widget, QWidget* viewport) {
    const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const QRect seen = place & viewport->rect();
    return seen.height() == place.height() &&
           (seen.width() == place.width() ||
            (seen.left() == place.left() && seen.width() >= viewport->width() - 8));
}

TEST_F(WindowOnScreens, WhereTheScreenHasRoomTheWindowKeepsItsSizesAndNothingScrolls) {
    TolvaneApp& a = open();
    a.fit_to_screen({1920, 1050});
    EXPECT_EQ(a.root->size(), QSize(720, 800));
    EXPECT_EQ(a.root->minimumSize(), QSize(680, 720));
    a.root->show();
    auto* more = static_cast<QAbstractButton*>(a.w.at("b_more"));
    for (const char* lang : {"fr", "en"}) {
        choose_language(a, lang);
        for (const bool open_options : {false, true}) {
            if (more->isChecked() != open_options)
                more->click();
            a.root->resize(720, 800);
            settle(a.root);
            EXPECT_FALSE(scrolls(a)) << lang << " more options " << open_options;
            // At the smallest size the window takes, nothing scrolls either.
            a.root->resize(a.root->minimumSize());
            settle(a.root);
            EXPECT_FALSE(scrolls(a)) << lang << " more options " << open_options;
            EXPECT_LE(a.root->minimumHeight(), 800) << lang;
        }
    }
    more->click();
    EXPECT_EQ(a.root->minimumSize(), QSize(680, 720));
}

// Available areas in the window's own pixels: 1366x768 at a scaling of 1.5 less a panel, 1024x768
// at 1 and at 2.
TEST_F(WindowOnScreens, OnSmallScreensTheStartButtonShowsAndEveryControlCanBeReached) {
    const QSize screens[] = {{910, 490}, {1024, 768}, {512, 384}};
    for (const QSize& available : screens) {
        const std::string on =
            std::to_string(available.width()) + "x" + std::to_string(available.height());
        TolvaneApp& a = open();
        a.fit_to_screen(available);
        EXPECT_LE(a.root->width(), available.width()) << on;
        EXPECT_LE(a.root->height(), available.height()) << on;
        EXPECT_LE(a.root->minimumHeight(), available.height()) << on;
        a.root->show();
        a.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
        auto* more = static_cast<QAbstractButton*>(a.w.at("b_more"));
        for (const bool open_options : {false, true}) {
            if (more->isChecked() != open_options)
                more->click();
            settle(a.root);
            EXPECT_LE(a.root->height(), available.height()) << on;
            for (const char* pinned : {"btn", "btn_stop", "progress", "status"})
                EXPECT_TRUE(inside(a.w.at(pinned), a.root)) << on << " " << pinned;
            QWidget* viewport = sections_of(a)->viewport();
            int reached = 0;
            for (QWidget* control : sections_of(a)->widget()->findChildren<QWidget*>()) {
                // A disabled control (an empty list of recent folders) takes no focus.
                if (!control->isVisibleTo(a.root) || !control->isEnabled() ||
                    !(control->focusPolicy() & Qt::TabFocus))
                    continue;
                control->setFocus(Qt::TabFocusReason);
                settle(a.root);
                EXPECT_TRUE(in_view(control, viewport))
                    << on << " " << control->metaObject()->className() << " "
                    << control->accessibleName().toStdString();
                ++reached;
            }
            EXPECT_GT(reached, 20) << on;
        }
        // The start button works from there.
        EXPECT_TRUE(a.w.at("btn")->isEnabled());
    }
}

// Available areas and frames in the window's own pixels: a title bar of 20 and borders of 1 and
// 5 as openbox draws them, at scalings 1, 1.5 and 2 of 1024x768, 1366x768 and 1600x1200, and a
// screen whose area starts below a panel.
TEST_F(WindowOnScreens, TheFrameTooLiesInsideTheAvailableAreaAndTheMinimumLeavesItRoom) {
    struct Case {
        QRect available;
        QMargins frame;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, {1, 20, 1, 5}},  {{0, 0, 910, 512}, {2, 15, 2, 5}},
        {{0, 0, 800, 600}, {1, 10, 1, 3}},   {{0, 0, 683, 384}, {1, 10, 1, 3}},
        {{0, 0, 1920, 1050}, {1, 20, 1, 5}}, {{0, 32, 1366, 736}, {4, 28, 4, 4}},
    };
    for (const Case& c : cases) {
        const std::string on = std::to_string(c.available.width()) + "x" +
                               std::to_string(c.available.height()) + "+" +
                               std::to_string(c.available.top());
        TolvaneApp& a = open();
        auto* more = static_cast<QAbstractButton*>(a.w.at("b_more"));
        // Shown first, as the window manager frames a window once it is shown.
        a.root->show();
        settle(a.root);
        a.fit_to_screen(c.available, c.frame);
        EXPECT_TRUE(c.available.contains(a.root->frameGeometry().topLeft())) << on;
        EXPECT_LE(a.root->width() + c.frame.left() + c.frame.right(), c.available.width()) << on;
        EXPECT_LE(a.root->height() + c.frame.top() + c.frame.bottom(), c.available.height()) << on;
        // Maximised, the client area is the available area less the frame.
        const QSize maximised = c.available.size().shrunkBy(c.frame);
        // Where the area has room, the window keeps the sizes it is made for.
        if (maximised.width() >= 720 && maximised.height() >= 800) {
            EXPECT_EQ(a.root->size(), QSize(720, 800)) << on;
        }
        for (const bool open_options : {false, true}) {
            if (more->isChecked() != open_options)
                more->click();
            // The window can be as small as a maximised one, whatever is open.
            EXPECT_LE(a.root->minimumWidth(), maximised.width()) << on << " " << open_options;
            EXPECT_LE(a.root->minimumHeight(), maximised.height()) << on << " " << open_options;
            if (maximised.width() >= 720 && maximised.height() >= 800) {
                EXPECT_GE(a.root->minimumHeight(), 720) << on;
                EXPECT_EQ(a.root->minimumWidth(), 680) << on;
            }
            // At that smallest size the run's controls are inside the window.
            a.root->resize(a.root->minimumSize());
            settle(a.root);
            for (const char* pinned : {"btn", "btn_stop", "progress", "status"})
                EXPECT_TRUE(inside(a.w.at(pinned), a.root)) << on << " " << pinned;
        }
    }
}

// A frame is placed so that it lies inside the area, moving as little as it must.
TEST(ScreenRoom, PlacesTheFrameInsideTheAreaMovingItAsLittleAsItMust) {
    const ScreenRoom room{{0, 30, 1000, 700}, {2, 20, 2, 4}};
    EXPECT_EQ(room.client(), QSize(996, 676));
    struct Case {
        QPoint from;
        QSize client;
        QPoint to;
    };
    const Case cases[] = {
        {{100, 100}, {500, 500}, {100, 100}},  // inside already
        {{0, 0}, {500, 500}, {0, 30}},         // above the area's top: under the panel
        {{700, 300}, {500, 500}, {496, 206}},  // past the right and bottom edges
        {{-50, 400}, {996, 676}, {0, 30}},     // as large as the area
        {{300, 300}, {1200, 900}, {0, 30}},    // larger: its title bar stays on the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(room.frame_position(c.from, c.client), c.to)
            << c.from.x() << "," << c.from.y() << " " << c.client.width();
    }
    EXPECT_EQ((ScreenRoom{{0, 0, 100, 50}, {10, 40, 10, 20}}.client()), QSize(80, 0));
}

}  // namespace
}  // namespace tolvane::testing
