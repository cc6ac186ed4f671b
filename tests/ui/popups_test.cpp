// Escape and the popups: an open popup takes Escape and closes, and nothing else happens; only
// then does Escape stop a run or close the preview.
#include "ui/preview_window.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using WindowPopups = WindowTest;

// As the user presses it: through the window system, the shortcuts and Qt's routing of keys to
// an open popup.
void press_escape(QWidget* window) {
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
}

bool popup_open(QWidget* popup) {
    return popup->isVisible();
}

struct Opener {
    const char* what;
    // Opens the popup and returns it once it is shown.
    std::function<QWidget*(WindowPopups&, TolvaneApp&)> open;
};

class EscapeAndPopups : public WindowPopups {
  protected:
    void SetUp() override {
        make_images(src, 3);
        for (const char* name : {"alpha", "alps"})
            fs::create_directories(scratch.path() / "out" / name);
    }

    // Waits, typing again when the folder was read after the last key, until the list shows.
    QWidget* open_completion(TolvaneApp& a) {
        QLineEdit* field = folder_field(a, "f2");
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, qpath(scratch.path() / "out" / "al"));
        QWidget* popup = field->completer()->popup();
        EXPECT_TRUE(wait_until([&] {
            if (!popup->isVisible())
                field->completer()->complete();
            return popup->isVisible();
        }));
        return popup;
    }

    // The destination field's completion, typed as the user types it, and two lists.
    std::vector<Opener> openers() {
        return {
            {"completion",
             [](WindowPopups& t, TolvaneApp& a) {
                 return static_cast<EscapeAndPopups&>(t).open_completion(a);
             }},
            {"language list",
             [](WindowPopups&, TolvaneApp& a) -> QWidget* {
                 auto* list = static_cast<QComboBox*>(a.w.at("lang_cb"));
                 list->showPopup();
                 return list->view()->window();
             }},
            {"preset list",
             [](WindowPopups&, TolvaneApp& a) -> QWidget* {
                 a.preset_combo->showPopup();
                 return a.preset_combo->view()->window();
             }},
        };
    }

    fs::path src = scratch.path() / "photos";
};

TEST_F(EscapeAndPopups, WhileIdleEscapeClosesTheOpenPopupAndNothingElse) {
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.root->show();
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    for (const Opener& opener : openers()) {
        QWidget* popup = opener.open(*this, a);
        ASSERT_TRUE(popup_open(popup)) << opener.what;
        press_escape(a.root);
        EXPECT_FALSE(popup_open(popup)) << opener.what;
        EXPECT_TRUE(a.root->isVisible()) << opener.what;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << opener.what;
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(EscapeAndPopups, AStartClosesTheCompletionAndDuringARunEscapeClosesAPopupBeforeItStops) {
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.root->show();
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    QWidget* completion = open_completion(a);
    ASSERT_TRUE(popup_open(completion));
    // The run's first file waits for the stop.
    a.batch_run().set_lanes(1);
    a.batch_run().set_file_hook(
        [](const std::string&, const StopSignal& stop) { stop.wait(std::chrono::minutes(1)); });
    QTest::keyClick(a.root->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(a.w.at("btn")->isEnabled()) << "started";
    EXPECT_FALSE(popup_open(completion));
    for (const Opener& opener : openers()) {
        QWidget* popup = opener.open(*this, a);
        ASSERT_TRUE(popup_open(popup)) << opener.what;
        press_escape(a.root);
        EXPECT_FALSE(popup_open(popup)) << opener.what;
        // Still running: the key went to the popup alone.
        QCoreApplication::processEvents();
        EXPECT_TRUE(a.batch_run().in_progress()) << opener.what;
        EXPECT_TRUE(a.w.at("btn_stop")->isEnabled()) << opener.what;
    }
    EXPECT_TRUE(dialogs.calls.empty());
    // With no popup left, Escape stops the run.
    press_escape(a.root);
    ASSERT_TRUE(wait_for_summary());
    EXPECT_TRUE(dialogs.of_kind("info").at(0).text.startsWith("Stopped after 0 of 3"))
        << dialogs.of_kind("info").at(0).text.toStdString();
}

TEST_F(EscapeAndPopups, InThePreviewEscapeClosesTheFileListThenThePreview) {
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.root->show();
    a.show_preview();
    PreviewWindow& preview = *a.preview();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.render_now();
    ASSERT_TRUE(wait_until([&] { return preview.files().size() == 3; }));
    auto* list = static_cast<QComboBox*>(preview.w.at("cb_file"));
    list->showPopup();
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(popup_open(popup));
    press_escape(&preview);
    EXPECT_FALSE(popup_open(popup));
    EXPECT_TRUE(preview.isVisible());
    press_escape(&preview);
    EXPECT_FALSE(preview.isVisible());
    // The main window stays as it was.
    EXPECT_TRUE(a.root->isVisible());
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace tolvane::testing
