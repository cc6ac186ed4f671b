// What tells the end of a run outside the window, and what the status line names before any
// file has finished.
#include "ui/run_end_telling.h"
#include "ui/files_under_way.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace tolvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(RunEndTelling, OnlyALongRunEndingWhileTheUserIsElsewhereIsToldByTheDesktop) {
    const struct {
        std::chrono::milliseconds took;
        bool in_use;
        bool told;
    } cases[] = {
        {0ms, false, false},     {9'999ms, false, false}, {10'000ms, false, false},
        {10'001ms, false, true}, {3h, false, true},       {10'001ms, true, false},
        {3h, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_end_told_by_desktop(c.took, c.in_use), c.told)
            << c.took.count() << " ms, in use " << c.in_use;
}

// Another top-level window of the test stands for another program.
TEST(RunEndTelling, TheWindowIsInUseWhenItOrAWindowOfItsOwnIsActive) {
    QWidget window;
    auto* own = new QWidget(&window, Qt::Window);  // as the preview is
    QWidget elsewhere;
    window.show();
    own->show();
    elsewhere.show();
    const struct {
        QWidget* active;
        bool in_use;
    } cases[] = {{&window, true}, {own, true}, {&elsewhere, false}, {&window, true}};
    for (const auto& c : cases) {
        c.active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.active));
        EXPECT_EQ(window_in_use(&window), c.in_use) << c.active->windowTitle().toStdString();
    }
}

TEST(FilesUnderWayTest, TheCountThenTheFilesBegunInTheirOrderEachOnce) {
    FilesUnderWay files;
    EXPECT_EQ(files.status_text(30), "[0/30]");
    files.started("p01.jpg");
    EXPECT_EQ(files.status_text(30), "[0/30] p01.jpg");
    files.started("sub/p02 à l'été.jpg");
    files.started("p03\\x07.jpg");
    // Converted again to learn its own error text: it keeps its place.
    files.started("p01.jpg");
    EXPECT_EQ(files.status_text(30), "[0/30] p01.jpg, sub/p02 à l'été.jpg, p03\\x07.jpg");
    files.finished("sub/p02 à l'été.jpg");
    EXPECT_EQ(files.status_text(3), "[0/3] p01.jpg, p03\\x07.jpg");
    files.clear();
    EXPECT_EQ(files.status_text(3), "[0/3]");
}

}  // namespace
}  // namespace tolvane::testing
