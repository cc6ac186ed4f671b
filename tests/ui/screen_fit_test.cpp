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

}  // namespace
}  // namespace tolvane::testing
