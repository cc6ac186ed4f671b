// Small things a user meets: controls the screen reader names.
#include "texts/texts.h"
#include "ui/dialogs.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

namespace tolvane::testing {
namespace {

using WindowDetails = WindowTest;

TEST_F(WindowDetails, TheProgressBarTheLanguageListAndTheUnitListAreNamedInEitherLanguage) {
    TolvaneApp& a = open();
    const std::pair<const char*, std::pair<const char*, const char*>> names[] = {
        {"progress", {"Progression", "Progress"}},
        {"lang_cb", {"Langue", "Language"}},
        {"cb_max_size_unit", {"Unité de la taille maximale", "Unit of the maximum file size"}},
    };
    for (const char* lang : {"fr", "en"}) {
        choose_language(a, lang);
        for (const auto& [key, texts] : names) {
            EXPECT_EQ(a.w.at(key)->accessibleName(),
                      QString::fromUtf8(lang == std::string("fr") ? texts.first : texts.second))
                << lang << " " << key;
        }
    }
}

// Tab from the start button goes round every control the keyboard reaches: each stop is a control
// that shows where the keys go, never the area the sections scroll in.
TEST_F(WindowDetails, EveryTabStopIsAVisibleControlAndTheRoundComesBackToTheStartButton) {
    TolvaneApp& a = open();
    a.root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.root));
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    QWidget* start = a.w.at("btn");
    start->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), start);
    const QWidget* scroll = a.w.at("scroll");
    int stops = 0;
    for (; stops < 200; ++stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, scroll) << stops;
        EXPECT_NE(now, static_cast<const QScrollArea*>(scroll)->viewport()) << stops;
        EXPECT_FALSE(now->inherits("QAbstractScrollArea") && now->parentWidget() == a.root)
            << stops;
        EXPECT_TRUE(now->isVisible()) << now->metaObject()->className();
        EXPECT_NE(now->focusPolicy() & Qt::TabFocus, 0) << now->metaObject()->className();
        if (now == start)
            break;
    }
    EXPECT_LT(stops, 200);
    EXPECT_GT(stops, 10);
}

// The new-preset dialog is wide enough for its title in a bold title bar, in either language,
// where a plain text dialog is narrower than that.
TEST_F(WindowDetails, TheNewPresetDialogIsWideEnoughForItsWholeTitle) {
    for (const char* lang : {"fr", "en"}) {
        SCOPED_TRACE(lang);
        TolvaneApp& a = open();
        choose_language(a, lang);
        auto made = text_dialog(a.root, QString::fromStdString(t("new_preset_title")),
                                QString::fromStdString(t("new_preset_prompt")));
        QInputDialog& dialog = *made;
        QFont bold = dialog.font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int title = metrics.horizontalAdvance(dialog.windowTitle());
        dialog.show();
        // The title, and room for the icon and the buttons beside it.
        EXPECT_GE(dialog.width(), title + 6 * metrics.height()) << dialog.width();
        dialog.close();
        made.reset();  // before the window it belongs to
        root.reset();
    }
}

}  // namespace
}  // namespace tolvane::testing
