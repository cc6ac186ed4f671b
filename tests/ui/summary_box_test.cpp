#include "ui/summary_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tolvane::testing {
namespace {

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
    for (int i = 1; i <= 40; ++i)
        lines << QString("photo %1.png : not a PNG, JPEG, BMP, WebP, TIFF or GIF image").arg(i);
    SummaryBox box(nullptr, with_errors(lines));
    box.show();
    QPlainTextEdit* area = box.error_area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->toPlainText(), lines.join('\n'));
    EXPECT_TRUE(area->isReadOnly());
    for (QLabel* label : box.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(".png")) << label->text().toStdString();
    EXPECT_GE(area->viewport()->height(), 12 * area->fontMetrics().lineSpacing());
    EXPECT_NE(box.findChild<QLabel*>("warning"), nullptr);

    EXPECT_TRUE(box.isSizeGripEnabled());
    const int before = area->height();
    box.resize(box.width() + 200, box.height() + 200);
    box.layout()->activate();
    EXPECT_GE(area->height(), before + 150);

    QGuiApplication::clipboard()->clear();
    box.copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join('\n'));
    EXPECT_TRUE(box.isVisible());  // copying does not close the box
}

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
    while (line.size() < 100)
        line += " and more";
    line.truncate(100);
    SummaryContent content = with_errors({line});
    content.time_taken = "Time taken: 0:07";
    SummaryBox box(nullptr, content);
    box.show();
    QPlainTextEdit* area = box.error_area();
    ASSERT_NE(area, nullptr);
    EXPECT_GE(area->viewport()->width(), area->fontMetrics().horizontalAdvance(line));
    ASSERT_NE(box.time_taken(), nullptr);
    EXPECT_EQ(box.time_taken()->text(), "Time taken: 0:07");
    EXPECT_TRUE(box.time_taken()->isVisible());
}

TEST(SummaryBoxTest, WithNothingWrittenThereIsNoFolderToOpen) {
    SummaryContent content = with_errors({"a.png : bad"});
    content.open_folder_label.clear();
    SummaryBox box(nullptr, content);
    EXPECT_EQ(box.open_folder_button(), nullptr);
    for (const QPushButton* button : box.findChildren<QPushButton*>())
        EXPECT_NE(button->text(), "Open folder");
}

}  // namespace
}  // namespace tolvane::testing
