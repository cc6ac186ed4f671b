/*
 * Drives a SummaryBox as a user would, with keys, clicks and a resize, and reads the result back
 * through its accessors and child widgets. with_errors supplies the content, which a test may
 * alter before it builds the box, since the box gets it in its constructor. Most tests only show
 * the box and look at it at once; the last one lets it block in its own wait and therefore queues
 * its checks to run inside that wait.
 */
#include "ui/summary_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace tolvane::testing {
namespace {

// The values go by position, so their order must follow the fields of SummaryContent. The last one
// is true as soon as there is an error line, and it is what makes the box a warning rather than
// plain information. The counts in the text are fixed and do not follow the number of lines.
SummaryContent with_errors(const QStringList& lines) {
    return {"Done",
            "1 image(s) processed.\n2 failed.\nOutput: /out\n\nErrors:",
            lines,
            "Open folder",
            "Copy the errors",
            !lines.isEmpty()};
}

TEST(SummaryBoxTest, EscapeAndTheTitleBarCloseItAndOnlyTheFolderButtonAsksForTheFolder) {
    enum class Way { escape, title_bar, ok, open_folder };
    for (const Way way : {Way::escape, Way::title_bar, Way::ok, Way::open_folder}) {
        // A new box for each way, so that neither the closed state nor the folder choice of one
        // round reaches the next.
        SummaryBox box(nullptr, with_errors({"a.png : bad"}));
        box.show();
        switch (way) {
            case Way::escape:
                QTest::keyClick(&box, Qt::Key_Escape);
                break;
            case Way::title_bar:
                box.close();  // what the window manager's close button asks for
                break;
            case Way::ok:
                // Return goes to the dialog, not to a button, so its default button answers. If
                // that were the folder button, open_folder_chosen() would be true and this case
                // would fail.
                QTest::keyClick(&box, Qt::Key_Return);
                break;
            case Way::open_folder:
                box.open_folder_button()->click();
                break;
        }
        EXPECT_FALSE(box.isVisible()) << int(way);
        EXPECT_EQ(box.open_folder_chosen(), way == Way::open_folder) << int(way);
    }
}

TEST(SummaryBoxTest, EveryErrorLineShowsOnceInAResizableAreaOfTwelveLinesAndCanBeCopied) {
    QStringList lines;
    // Forty lines are well over the twelve the area has to show, so the rest must be reached by
    // scrolling.
    for (int i = 1; i <= 40; ++i)
        lines << QString("photo %1.png : not a PNG, JPEG, BMP, WebP, TIFF or GIF image").arg(i);
    SummaryBox box(nullptr, with_errors(lines));
    box.show();
    QPlainTextEdit* area = box.error_area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->toPlainText(), lines.join('\n'));
    EXPECT_TRUE(area->isReadOnly());
    // The lines belong in the area alone: a label that repeated them would show them twice.
    for (QLabel* label : box.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(".png")) << label->text().toStdString();
    EXPECT_GE(area->viewport()->height(), 12 * area->fontMetrics().lineSpacing());
    EXPECT_NE(box.findChild<QLabel*>("warning"), nullptr);

    EXPECT_TRUE(box.isSizeGripEnabled());
    const int before = area->height();
    box.resize(box.width() + 200, box.height() + 200);
    // Lays the box out now rather than at a later turn of the event loop. Of the 200 pixels added
    // in height, at least 150 must go to the error area.
    box.layout()->activate();
    EXPECT_GE(area->height(), before + 150);

    // Emptied first, so that a text left from before cannot pass for the copied one.
    QGuiApplication::clipboard()->clear();
    box.copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join('\n'));
    EXPECT_TRUE(box.isVisible());  // copying does not close the box
}

// Without error lines the area and the copy button are not built at all: their accessors return
// null, which a caller has to check.
TEST(SummaryBoxTest, WithoutFailuresItIsAPlainInformationBox) {
    SummaryBox box(nullptr, with_errors({}));
    EXPECT_EQ(box.error_area(), nullptr);
    EXPECT_EQ(box.copy_button(), nullptr);
    EXPECT_NE(box.findChild<QLabel*>("information"), nullptr);
    EXPECT_EQ(box.findChild<QLabel*>("warning"), nullptr);
}

TEST(SummaryBoxTest, AnErrorLineOfAHundredCharactersShowsWholeAndTheTimeTakenStandsUnderTheCounts) {
    // A line as a run writes them, padded to 100 characters.
    QString line =
        "holidays/2024/IMG_20240812_153022.jpg : decode: VipsJpeg: premature end of file";
    // The line has 79 characters and each addition 9, so three rounds bring it to 106, and the cut
    // leaves exactly 100.
    while (line.size() < 100)
        line += " and more";
    line.truncate(100);
    SummaryContent content = with_errors({line});
    content.time_taken = "Time taken: 0:07";
    SummaryBox box(nullptr, content);
    box.show();
    QPlainTextEdit* area = box.error_area();
    ASSERT_NE(area, nullptr);
    // The viewport leaves out the frame and any scroll bar, so this compares the width really open
    // to text with the width of the line in the area's own font.
    EXPECT_GE(area->viewport()->width(), area->fontMetrics().horizontalAdvance(line));
    ASSERT_NE(box.time_taken(), nullptr);
    EXPECT_EQ(box.time_taken()->text(), "Time taken: 0:07");
    EXPECT_TRUE(box.time_taken()->isVisible());
}

TEST(SummaryBoxTest, WithNothingWrittenThereIsNoFolderToOpen) {
    SummaryContent content = with_errors({"a.png : bad"});
    // An empty label is how the content says there is no folder to open: the button is then not
    // created, and its accessor returns null.
    content.open_folder_label.clear();
    SummaryBox box(nullptr, content);
    EXPECT_EQ(box.open_folder_button(), nullptr);
    for (const QPushButton* button : box.findChildren<QPushButton*>())
        EXPECT_NE(button->text(), "Open folder");
}

// For a user in another program by the end: the box waits for its answer as exec() does, shown
// without activating and not modal (Qt activates a modal window as it shows it), while the window
// behind takes no click nor shortcut until it is closed, and gets back the controls it had.
TEST(SummaryBoxTest, WithoutTakingTheKeyboardItStillWaitsAndTheWindowBehindTakesNothingMeanwhile) {
    enum class Way { ok, escape, open_folder };
    for (const Way way : {Way::ok, Way::escape, Way::open_folder}) {
        SCOPED_TRACE(int(way));
        QWidget behind;
        auto* layout = new QVBoxLayout(&behind);
        auto* start = new QPushButton("Start", &behind);
        auto* off_already = new QPushButton("Stop", &behind);
        // Disabled before the box opens. It must still be disabled afterwards, which fails if the
        // box simply enables everything in the window again.
        off_already->setEnabled(false);
        layout->addWidget(start);
        layout->addWidget(off_already);
        auto* start_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &behind);
        behind.show();
        // Declared after its parent and so destroyed before it: a parent that went first would
        // delete this child, which lives on the stack.
        SummaryBox box(&behind, with_errors({"a.png : bad"}));
        bool seen_open = false;
        // Runs inside the box's wait, once its loop takes events.
        QMetaObject::invokeMethod(
            &box,
            [&] {
                seen_open = true;
                EXPECT_TRUE(box.isVisible());
                EXPECT_TRUE(box.testAttribute(Qt::WA_ShowWithoutActivating));
                // No modal window exists, so it is the disabled button and shortcut that hold the
                // window behind back.
                EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
                EXPECT_FALSE(start->isEnabled());
                EXPECT_FALSE(start_key->isEnabled());
                EXPECT_TRUE(box.open_folder_button()->isEnabled());
                // Every way has to close the box, or the wait below would never return.
                switch (way) {
                    case Way::ok:
                        QTest::keyClick(&box, Qt::Key_Return);
                        break;
                    case Way::escape:
                        QTest::keyClick(&box, Qt::Key_Escape);
                        break;
                    case Way::open_folder:
                        box.open_folder_button()->click();
                        break;
                }
            },
            Qt::QueuedConnection);
        // Blocks until the box is closed, so the locals captured by reference above are still
        // alive when the queued call runs.
        box.wait_without_taking_keyboard();
        EXPECT_TRUE(seen_open);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.open_folder_chosen(), way == Way::open_folder);
        EXPECT_TRUE(start->isEnabled());
        EXPECT_TRUE(start_key->isEnabled());
        EXPECT_FALSE(off_already->isEnabled());
    }
}

}  // namespace
}  // namespace tolvane::testing
