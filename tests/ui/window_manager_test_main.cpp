#include <gtest/gtest.h>

#include <QApplication>

// On the X server that under_window_manager.sh starts, not offscreen: the frame is the point.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
