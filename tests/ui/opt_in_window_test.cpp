// The opt-in choices in the window: fill and the part it keeps, never larger, the resolution, the
// extra outputs and the report of a run, each reaching the job settings, named and explained in
// both languages, reached by the keyboard, and refused at the start before anything is made.
#include "platform/utf8_paths.h"
#include "storage/run_report_file.h"
#include "ui/anchor_picker.h"
#include "ui/button_words.h"
#include "ui/extra_outputs_editor.h"
#include "ui/mnemonics.h"
#include "ui/number_field.h"
#include "ui/resolution_field.h"
#include "ui/section_box.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using WindowOptIn = WindowTest;

// The cast is unchecked: T must be the class the widget under `key` really has. A wrong T still
// compiles and gives undefined behaviour, not a null pointer a test could look for.
template <typename T>
T* control(TolvaneApp& a, const char* key) {
    return static_cast<T*>(a.w.at(key));
}

// One window goes through every choice in turn, and the settings are read straight after each
// step, with no run started. The settings must therefore follow the controls as they change, not
// only at the start of a run.
TEST_F(WindowOptIn, EachChoiceReachesTheJobSettings) {
    TolvaneApp& a = open();
    // Off and empty at start: the outputs are those of a window without them.
    EXPECT_NE(a.settings.mode(), "fill");
    // The part kept has a value even while another mode is chosen, so choosing fill never meets an
    // unset anchor.
    EXPECT_EQ(a.settings.anchor(), "centre");
    EXPECT_FALSE(a.settings.never_larger());
    EXPECT_FALSE(a.settings.has_dpi());
    EXPECT_TRUE(a.settings.extra_outputs().empty());

    click(a, "rb_fill");
    EXPECT_EQ(a.settings.mode(), "fill");
    auto* anchor = control<AnchorChooser>(a, "anchor");
    // The names come from the same list the picker is asked about, and each serves both to find a
    // button and as the value stored. A name without a working button fails here.
    for (const std::string_view name : fill_anchor_names()) {
        anchor->picker()->button_of(std::string(name))->click();
        EXPECT_EQ(a.settings.anchor(), name);
    }
    click(a, "cb_never_larger");
    EXPECT_TRUE(a.settings.never_larger());
    // A click on its words is a click on it.
    auto* never_larger_words = control<ButtonWords>(a, "lb_never_larger");
    a.root->show();
    // The box was turned on just above, so this one click on the words must turn it off. Expecting
    // false shows that the words toggle the box and do not merely set it.
    QTest::mouseClick(never_larger_words, Qt::LeftButton);
    EXPECT_FALSE(a.settings.never_larger());
    auto* dpi = control<ResolutionField>(a, "dpi");
    // Blanks around the number are ignored: " 300 " is stored as the integer 300. Emptying the
    // field afterwards takes the resolution away altogether, which is a state of its own and not a
    // resolution of zero.
    dpi->set_text_value(" 300 ");
    EXPECT_EQ(a.settings.dpi(), 300);
    dpi->set_text_value("");
    EXPECT_FALSE(a.settings.has_dpi());
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    extras->add_button()->click();
    extras->add_button()->click();
    extras->set_row_mode(1, "percent");
    extras->row(1).first->set_text_value("25");
    // The expected list comes from the editor itself, so this checks that the settings keep up
    // with the rows and leaves the spelling of an output free. The size check beside it is needed
    // because two empty lists would also be equal.
    EXPECT_EQ(a.settings.extra_outputs(), extras->texts());
    EXPECT_EQ(a.settings.extra_outputs().size(), 2u);
    // The first of the two rows goes, not the last, so the settings must drop the right entry and
    // keep the 25 percent one.
    extras->row(0).remove->click();
    EXPECT_EQ(a.settings.extra_outputs(), extras->texts());
    EXPECT_EQ(a.settings.extra_outputs().size(), 1u);
}

TEST_F(WindowOptIn, ThePartKeptCanBeChosenInFillModeOnly) {
    TolvaneApp& a = open();
    auto* anchor = control<AnchorChooser>(a, "anchor");
    // rb_pct stands at both ends: the last round comes right after rb_fill, so the chooser has to
    // be disabled again after having been enabled, and not just start out disabled.
    for (const char* mode : {"rb_pct", "rb_fit", "rb_pad", "rb_none", "rb_fill", "rb_pct"}) {
        click(a, mode);
        EXPECT_EQ(anchor->isEnabled(), std::string(mode) == "rb_fill") << mode;
    }
}

TEST_F(WindowOptIn, APresetKeepsFillChosenAndPadsFromAnyOtherMode) {
    TolvaneApp& a = open();
    ASSERT_GT(a.preset_combo->count(), 0);
    // Each pair is the mode clicked before the preset and the mode expected after it. Every round
    // begins with its own click, so the "pad" left by the round before has no influence on the
    // next.
    for (const auto& [button, mode] : std::vector<std::pair<const char*, const char*>>{
             {"rb_fill", "fill"}, {"rb_pct", "pad"}, {"rb_fit", "pad"}, {"rb_none", "pad"}}) {
        click(a, button);
        a.preset_combo->setCurrentIndex(0);
        // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so
        // the test emits it by hand. From the second round on, index 0 is already current and this
        // signal is the only thing that happens.
        Q_EMIT a.preset_combo->activated(0);
        EXPECT_EQ(a.settings.mode(), mode) << button;
        EXPECT_TRUE(control<QRadioButton>(a, mode == std::string("fill") ? "rb_fill" : "rb_pad")
                        ->isChecked())
            << button;
    }
    // The extra outputs offer the same sizes.
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    extras->add_row();
    // findText gives -1 when no entry has that text, hence the comparison with 0.
    EXPECT_GE(extras->row(0).size->findText(a.preset_combo->itemText(0)), 0);
}

TEST_F(WindowOptIn, EveryNewControlIsNamedAndExplainedInBothLanguages) {
    TolvaneApp& a = open();
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    // The row exists before the language changes, so its words must be replaced in place; a row
    // that took its words only when it was made would fail in one of the two rounds.
    extras->add_row();
    for (const char* lang : {"fr", "en"}) {
        choose_language(a, lang);
        // The words beside the buttons name them.
        EXPECT_EQ(control<QLabel>(a, "lb_fill")->text(), tq("fill")) << lang;
        EXPECT_EQ(a.w.at("rb_fill")->accessibleName(), tq("fill")) << lang;
        EXPECT_EQ(a.w.at("rb_fill")->toolTip(), tq("tip_fill")) << lang;
        EXPECT_EQ(a.w.at("lb_fill")->toolTip(), tq("tip_fill")) << lang;
        EXPECT_EQ(control<QLabel>(a, "lb_never_larger")->text(), tq("never_larger")) << lang;
        EXPECT_EQ(a.w.at("cb_never_larger")->accessibleName(), tq("never_larger")) << lang;
        EXPECT_EQ(a.w.at("cb_never_larger")->toolTip(), tq("tip_never_larger")) << lang;
        auto* anchor = control<AnchorChooser>(a, "anchor");
        EXPECT_EQ(anchor->label()->text(), tq("anchor")) << lang;
        EXPECT_EQ(anchor->button()->toolTip(), tq("tip_anchor")) << lang;
        EXPECT_EQ(anchor->choice()->text(), tq("anchor_centre")) << lang;
        // Only the end of the name is fixed: it has to finish with the part currently chosen, so
        // that someone who hears the name and cannot see the picker learns the choice too.
        EXPECT_TRUE(anchor->button()->accessibleName().endsWith(tq("anchor_centre"))) << lang;
        auto* dpi = control<ResolutionField>(a, "dpi");
        EXPECT_EQ(dpi->label()->text(), tq("dpi")) << lang;
        EXPECT_EQ(dpi->field()->accessibleName(), tq("acc_dpi")) << lang;
        EXPECT_EQ(dpi->field()->toolTip(), tq("tip_dpi")) << lang;
        EXPECT_EQ(extras->heading()->text(), tq("also_write")) << lang;
        // Rows are counted from 0 in the code and from 1 in the words, so row(0) is announced with
        // "n" equal to "1".
        EXPECT_EQ(extras->row(0).size->accessibleName(),
                  tq("also_write_row", {{"n", "1"}, {"what", t("also_write_size")}}))
            << lang;
        // The choices of the part kept have keyboard letters of their own, in their window.
        for (QRadioButton* choice : anchor->picker()->pixel_choices())
            EXPECT_FALSE(QKeySequence::mnemonic(choice->text()).isEmpty()) << lang;
    }
}

// The controls the Tab key stops at, in its order, from the window's first.
std::vector<QWidget*> tab_stops(QWidget* root) {
    std::vector<QWidget*> stops;
    QWidget* at = root;
    // The focus chain is a ring, so the walk normally ends on coming back to root. The bound of
    // 1000 steps keeps the test from hanging if root is never met again.
    for (int i = 0; i < 1000; ++i) {
        at = at->nextInFocusChain();
        if (at == root)
            break;
        // The chain holds every widget, also those Tab passes over, so each condition drops one
        // kind: no Tab focus, hidden, disabled, or living in another window such as a popup.
        // isVisibleTo(root) answers as if root were shown, so the window itself may still be
        // hidden.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(root) && at->isEnabled() &&
            at->window() == root)
            stops.push_back(at);
    }
    return stops;
}

TEST_F(WindowOptIn, TheTabKeyReachesEachNewControlInTheOrderShown) {
    TolvaneApp& a = open();
    // Fill has to be chosen first: in the other modes the part kept is disabled, and tab_stops
    // would leave its button out.
    click(a, "rb_fill");
    click(a, "b_more");
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    extras->add_button()->click();
    extras->add_button()->click();
    // The list is a snapshot, so it is taken only after both rows have been added.
    const std::vector<QWidget*> stops = tab_stops(a.root);
    // Gives the position of a control among the stops, or stops.size() when it is not there.
    const auto at = [&](QWidget* w) {
        return std::find(stops.begin(), stops.end(), w) - stops.begin();
    };
    auto* anchor = control<AnchorChooser>(a, "anchor");
    std::vector<QWidget*> expected = {a.w.at("rb_fill"), anchor->button(),
                                      control<ResolutionField>(a, "dpi")->field(),
                                      a.w.at("cb_never_larger"), extras->add_button()};
    for (int row = 0; row < 2; ++row) {
        const ExtraOutputsEditor::Row& r = extras->row(row);
        for (QWidget* w : std::initializer_list<QWidget*>{r.size, r.first, r.second, r.format,
                                                          r.suffix, r.remove})
            expected.push_back(w);
    }
    expected.push_back(a.w.at("btn"));
    for (size_t i = 0; i < expected.size(); ++i) {
        // Must come before the order check: a control that is not reached has the position
        // stops.size(), greater than any real one, and would pass as being later than its
        // predecessor.
        ASSERT_LT(at(expected[i]), long(stops.size())) << "not reached: " << i;
        if (i > 0) {
            EXPECT_LT(at(expected[i - 1]), at(expected[i])) << i;
        }
    }
    // A row's controls follow each other with nothing between them.
    const ExtraOutputsEditor::Row& first = extras->row(0);
    // The loop above proves order only and would let a foreign stop slip in between. Here the
    // positions must differ by exactly one, within a row and from the end of the first row to the
    // start of the second.
    EXPECT_EQ(at(first.first), at(first.size) + 1);
    EXPECT_EQ(at(extras->row(1).size), at(first.remove) + 1);
}

TEST_F(WindowOptIn, FillIsChosenFromTheKeyboardLikeTheOtherModes) {
    TolvaneApp& a = open();
    a.root->show();
    a.root->activateWindow();
    // A widget has the keyboard focus only in an active window, so without this wait setFocus and
    // the hasFocus check below would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    auto* fill = control<QRadioButton>(a, "rb_fill");
    fill->setFocus();
    QTest::keyClick(fill, Qt::Key_Space);
    EXPECT_TRUE(fill->isChecked());
    EXPECT_EQ(a.settings.mode(), "fill");
    // Takes the mark away from fill again, so that the last check cannot be met by what the Space
    // key did earlier.
    click(a, "rb_none");
    a.w.at("rb_none")->setFocus();
    // An arrow key moves between radio buttons of one group and checks the one it lands on.
    // Reaching fill from rb_none shows that it belongs to the group and comes right after it.
    QTest::keyClick(a.w.at("rb_none"), Qt::Key_Right);
    EXPECT_TRUE(fill->hasFocus());
    EXPECT_TRUE(fill->isChecked());
}

TEST_F(WindowOptIn, ThePickerOpensUnderItsButtonAndTheArrowKeysChooseThere) {
    TolvaneApp& a = open();
    a.root->show();
    click(a, "rb_fill");
    auto* anchor = control<AnchorChooser>(a, "anchor");
    anchor->button()->click();
    ASSERT_TRUE(anchor->popup()->isVisible());
    QAbstractButton* centre = anchor->picker()->button_of("centre");
    // The default is "centre", so Up must land on "north", and the setting changes with the arrow
    // key itself, before Return is pressed.
    QTest::keyClick(centre, Qt::Key_Up);
    EXPECT_EQ(a.settings.anchor(), "north");
    EXPECT_EQ(anchor->choice()->text(), tq("anchor_north"));
    QTest::keyClick(anchor->picker()->button_of("north"), Qt::Key_Return);
    EXPECT_FALSE(anchor->popup()->isVisible());
    anchor->button()->click();
    // With the mouse a single click both chooses and closes, while the keyboard above needed
    // Return to close.
    anchor->picker()->button_of("south-west")->click();
    EXPECT_FALSE(anchor->popup()->isVisible());
    EXPECT_EQ(a.settings.anchor(), "south-west");
}

// A start refused for a choice that does not read shows one box and creates nothing.
TEST_F(WindowOptIn, AResolutionOrAnExtraOutputThatDoesNotReadRefusesTheStartBeforeAnythingIsMade) {
    const fs::path src = scratch.path() / "photos";
    make_images(src, 2);
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.root->show();
    auto* dpi = control<ResolutionField>(a, "dpi");
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    // `spoil` makes the start impossible, `mend` undoes exactly that, and `box` gives the message
    // expected. `box` is a function because its text depends on the language and on the controls
    // as they are while spoiled.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::function<QString()> box;
    };
    const std::vector<Case> cases = {
        {"resolution", [&] { dpi->set_text_value("0"); }, [&] { dpi->set_text_value(""); },
         [&] {
             return tq("dpi_refused", {{"text", "0"}, {"why", dpi->unusable_text().toStdString()}});
         }},
        {"extra output",
         [&] {
             extras->add_row();
             extras->add_row();
             extras->row(1).suffix->setText("_2");
         },
         [&] {
             // The last row goes first, so the index of the other one does not shift between the
             // two calls.
             extras->remove_row(1);
             extras->remove_row(0);
         },
         [&] { return extras->row(1).warning->text(); }},
    };
    for (const char* lang : {"en", "fr"}) {
        choose_language(a, lang);
        for (const Case& c : cases) {
            c.spoil();
            // Only the boxes of this start may count, so what earlier rounds recorded is dropped.
            dialogs.calls.clear();
            a.start_flow();
            ASSERT_EQ(dialogs.calls.size(), 1u) << lang << " " << c.what;
            EXPECT_EQ(dialogs.calls[0].kind, "error") << c.what;
            // Read before `mend`, which removes the very row whose warning is compared here.
            EXPECT_EQ(dialogs.calls[0].text, c.box()) << lang << " " << c.what;
            // Without this check, a row that shows no warning and a box with no text would count
            // as a match.
            EXPECT_FALSE(dialogs.calls[0].text.isEmpty()) << c.what;
            EXPECT_FALSE(fs::exists(src / "resized")) << c.what;
            EXPECT_TRUE(a.w.at("btn")->isEnabled()) << c.what;
            c.mend();
        }
    }
    dialogs.calls.clear();
    // The same window, once mended, must run to its end: six starts would not be needed to see it,
    // since one refusal that left something behind in the window would already stop this one.
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_TRUE(dialogs.of_kind("error").empty());
}

TEST_F(WindowOptIn, ARunWritesItsExtraOutputsAndItsReportIsSavedWholeWithTheSettingsItStartedWith) {
    const fs::path src = scratch.path() / "photos";
    const fs::path dst = scratch.path() / "out";
    // The pictures are 40 wide, so the output at 50 percent must be 20 wide, which is checked on
    // the finished file.
    make_images(src, 2, 40, 30);
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.set_dst_dir(qpath(dst));
    auto* extras = control<ExtraOutputsEditor>(a, "also_write");
    extras->add_row();
    extras->set_row_mode(0, "percent");
    extras->row(0).first->set_text_value("50");
    extras->row(0).suffix->setText("_half");
    // The format is looked up by the data of the entry and not by its words or place, so the test
    // does not depend on the language or the order of the list.
    extras->row(0).format->setCurrentIndex(extras->row(0).format->findData("webp"));
    control<QLineEdit>(a, "e_suffix")->setText("_main");
    // Changed once the run has started: the report names the settings it started with.
    dialogs.on_summary = [&] { control<QLineEdit>(a, "e_suffix")->setText("_later"); };
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    // Two sources with two outputs each make four files, each named by its source, the suffix of
    // its output and the extension of its format. The messages below count the same way: "ok" is 4
    // outputs, "n" is 2 sources.
    for (const char* name : {"img0_main.jpg", "img0_half.webp", "img1_main.jpg", "img1_half.webp"})
        EXPECT_TRUE(fs::exists(dst / name)) << name;
    EXPECT_EQ(
        vips::VImage::new_from_file(platform::utf8_of(dst / "img0_half.webp").c_str()).width(), 20);
    // The summary and the status line count outputs.
    EXPECT_TRUE(dialogs.of_kind("info").back().text.contains(
        tq("done_outputs", {{"ok", "4"}, {"n", "2"}})));
    EXPECT_EQ(a.status->text(), tq("done_outputs", {{"ok", "4"}, {"n", "2"}}));
    // A copy, so that save_report below still belongs to this run after the second run has shown
    // its own summary.
    const SummaryContent summary = dialogs.last_summary;
    ASSERT_TRUE(summary.save_report);
    EXPECT_EQ(summary.save_report_label, literal(tq("save_report")));

    const fs::path report = scratch.path() / "report.json";
    dialogs.save_files = {qpath(report)};
    summary.save_report(nullptr);
    ASSERT_EQ(dialogs.of_kind("save_file").size(), 1u);
    EXPECT_EQ(dialogs.of_kind("save_file")[0].text, tq("report_file_filter"));
    const nlohmann::json json = nlohmann::json::parse(read_file(report));
    // The field already reads "_later" by now, so "_main" can only come from the settings kept at
    // the start. There are two sources in the report, not four, because the outputs are not
    // counted as sources.
    EXPECT_EQ(json["options"]["suffix"], "_main");
    EXPECT_EQ(json["sources"].size(), 2u);
    EXPECT_TRUE(dialogs.of_kind("error").empty());

    // A place that cannot take it says why in one box, and leaves nothing there.
    const fs::path a_file = scratch.path() / "a file";
    write_file(a_file, "kept");
    // The parent of this path is a regular file, so no file can be created there on any system,
    // whatever the rights of the user running the test.
    const fs::path nowhere = a_file / "report.json";
    dialogs.save_files = {qpath(nowhere)};
    summary.save_report(nullptr);
    ASSERT_EQ(dialogs.of_kind("error").size(), 1u);
    // The reason at the end of the message comes from the system and varies. Filling in an empty
    // reason and trimming leaves the fixed beginning, and only that is compared.
    EXPECT_TRUE(dialogs.of_kind("error")[0].text.startsWith(
        tq("report_save_error", {{"e", ""}}).trimmed()));
    EXPECT_EQ(read_file(a_file), "kept");
    // A second run skips the outputs already there, and says so.
    dialogs.on_summary = nullptr;
    // The field still holds "_later", which would give new names and nothing to skip. With "_main"
    // back, all four outputs exist, so the line must say 0 done for 2 sources and 4 skipped.
    control<QLineEdit>(a, "e_suffix")->setText("_main");
    dialogs.calls.clear();
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_EQ(a.status->text(), tq("done_outputs", {{"ok", "0"}, {"n", "2"}}) + " " +
                                    tq("done_outputs_skip", {{"sk", "4"}}));
    // Cancelled, nothing happens.
    dialogs.save_files = {QString()};
    // The empty path is the answer of a cancelled dialog. The record was cleared before the second
    // run, so the error of the failed save above is not counted here.
    summary.save_report(nullptr);
    EXPECT_TRUE(dialogs.of_kind("error").empty());
}

}  // namespace
}  // namespace tolvane::testing
