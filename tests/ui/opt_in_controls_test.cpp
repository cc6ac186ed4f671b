// The controls of the opt-in choices on their own: the part "fill" keeps, the extra outputs, the
// resolution and the summary's report button.
#include "core/job_settings.h"
#include "texts/texts.h"
#include "ui/anchor_picker.h"
#include "ui/extra_outputs_editor.h"
#include "ui/mnemonics.h"
#include "ui/number_field.h"
#include "ui/resolution_field.h"
#include "ui/summary_box.h"
#include "ui/window_texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace tolvane::testing {
namespace {

// The two iterators come from two separate calls, so fill_anchor_names() has to hand out the same
// sequence each time. The copy as std::string lets the tests compare and join the names directly.
std::vector<std::string> anchor_names() {
    return {fill_anchor_names().begin(), fill_anchor_names().end()};
}

// Each anchor's text key: "north-west" is told by "anchor_north_west".
std::string key_of(const std::string& anchor) {
    std::string key = "anchor_" + anchor;
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
}

// The spy is attached after construction, so it counts only the changes made by set_anchor(), not
// the starting choice "centre".
TEST(AnchorPicker, OffersEveryAnchorOnceAndReportsTheOneChosen) {
    AnchorPicker picker;
    EXPECT_EQ(picker.anchor(), "centre");
    QSignalSpy changed(&picker, &AnchorPicker::anchor_changed);
    for (const std::string& name : anchor_names()) {
        ASSERT_NE(picker.button_of(name), nullptr) << name;
        picker.set_anchor(name);
        EXPECT_EQ(picker.anchor(), name);
        // Exactly one chosen at a time.
        int checked = 0;
        // isChecked() adds 0 or 1 per button, so the sum is the number of anchors shown as chosen.
        for (const std::string& other : anchor_names())
            checked += picker.button_of(other)->isChecked();
        EXPECT_EQ(checked, 1) << name;
    }
    // "centre" was chosen already: every other one changed it once.
    ASSERT_EQ(changed.count(), int(anchor_names().size()) - 1);
    // The signal carries the new anchor's name as a std::string. The last one belongs to the last
    // name in the list, as long as that name is not "centre".
    EXPECT_EQ(changed.last().at(0).value<std::string>(), anchor_names().back());
    // An unknown name leaves the earlier choice in place.
    picker.set_anchor("middle");
    EXPECT_EQ(picker.anchor(), anchor_names().back());
}

// An arrow key must move the choice and the keyboard focus together; both are checked after each
// key.
TEST(AnchorPicker, ArrowKeysMoveWithinTheGridAndWithinThePairStoppingAtTheirEdges) {
    struct Case {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    // At an edge nothing wraps round: Up from "north-west" stays there, and Down from "south-east"
    // does not cross into the pair. Within the pair, Left and Right do the same as Up and Down.
    const Case cases[] = {
        {"centre", Qt::Key_Left, "west"},           {"centre", Qt::Key_Down, "south"},
        {"east", Qt::Key_Up, "north-east"},         {"north-west", Qt::Key_Right, "north"},
        {"north-west", Qt::Key_Up, "north-west"},   {"north-west", Qt::Key_Left, "north-west"},
        {"south-east", Qt::Key_Down, "south-east"}, {"south-east", Qt::Key_Right, "south-east"},
        {"south", Qt::Key_Left, "south-west"},      {"attention", Qt::Key_Down, "entropy"},
        {"entropy", Qt::Key_Up, "attention"},       {"entropy", Qt::Key_Down, "entropy"},
        {"attention", Qt::Key_Right, "entropy"},    {"entropy", Qt::Key_Left, "attention"},
    };
    QWidget window;
    // The window is the parent and deletes the picker, so it needs no delete here.
    auto* picker = new AnchorPicker(&window);
    window.show();
    // hasFocus() is true only in the active window, so without this the focus checks below could
    // fail even when the keys work.
    QApplication::setActiveWindow(&window);
    for (const Case& c : cases) {
        // Choice and focus are both set anew, so a case does not depend on where the key before it
        // led.
        picker->set_anchor(c.from);
        QAbstractButton* from = picker->button_of(c.from);
        from->setFocus();
        QTest::keyClick(from, c.key);
        EXPECT_EQ(picker->anchor(), c.to) << c.from << " " << c.key;
        EXPECT_TRUE(picker->button_of(c.to)->hasFocus()) << c.from << " " << c.key;
    }
}

// For each chosen anchor, two buttons in all may take the Tab key. With "west" chosen they are
// "west" and "attention"; with "entropy" chosen they are "centre" and "entropy".
TEST(AnchorPicker, TheGridAndThePairAreOneStopEachForTheTabKey) {
    AnchorPicker picker;
    const std::vector<std::string> names = anchor_names();
    const auto in_pair = [](const std::string& name) {
        return name == "attention" || name == "entropy";
    };
    for (const std::string& chosen : names) {
        picker.set_anchor(chosen);
        std::vector<std::string> stops;
        for (const std::string& name : names) {
            // The focus policy is a set of flags, so the Tab bit is tested rather than one exact
            // policy.
            if (picker.button_of(name)->focusPolicy() & Qt::TabFocus)
                stops.push_back(name);
        }
        // The chosen one, and in the other part its centre or first.
        const std::vector<std::string> expected =
            in_pair(chosen) ? std::vector<std::string>{"centre", chosen}
                            : std::vector<std::string>{chosen, "attention"};
        // The stops come in the order of the anchor list, the expected pair in the order it was
        // written. Sorting takes the order out but keeps the number of entries, so a third stop
        // would still fail.
        std::vector<std::string> sorted_stops = stops, sorted_expected = expected;
        std::sort(sorted_stops.begin(), sorted_stops.end());
        std::sort(sorted_expected.begin(), sorted_expected.end());
        EXPECT_EQ(sorted_stops, sorted_expected) << chosen;
    }
}

// set_lang() changes what tq() returns; retranslate() then puts those texts on the picker, so it
// has to come second.
TEST(AnchorPicker, SaysEveryChoiceInBothLanguages) {
    AnchorPicker picker;
    for (const char* lang : {"fr", "en"}) {
        set_lang(lang);
        picker.retranslate();
        EXPECT_EQ(picker.label()->text(), tq("anchor")) << lang;
        EXPECT_EQ(picker.toolTip(), tq("tip_anchor")) << lang;
        for (const std::string& name : anchor_names()) {
            QAbstractButton* button = picker.button_of(name);
            if (name == "attention" || name == "entropy") {
                EXPECT_EQ(shown_text(button->text()), tq(key_of(name))) << lang << " " << name;
                EXPECT_EQ(button->toolTip(), tq("tip_" + key_of(name))) << lang << " " << name;
            } else {
                // The grid shows arrows: its words are for the screen reader and the tooltip.
                EXPECT_TRUE(button->text().isEmpty()) << name;
                EXPECT_FALSE(button->icon().isNull()) << name;
                EXPECT_EQ(button->accessibleName(), tq(key_of(name))) << lang << " " << name;
                EXPECT_EQ(button->toolTip(), tq(key_of(name))) << lang << " " << name;
            }
        }
    }
    // The language outlasts the test, so it is put back for the tests that run after this one in
    // the same process.
    set_lang("en");
}

// The rows' texts, as the job settings hold them.
std::vector<std::string> expected_texts(const ExtraOutputsEditor& editor) {
    // Each text is built from the row's own controls, without editor.texts(), so comparing the two
    // shows that the editor reads every control. The format comes from the item's data, because
    // the label shown changes with the language.
    std::vector<std::string> texts;
    for (int i = 0; i < editor.row_count(); ++i) {
        const ExtraOutputsEditor::Row& row = editor.row(i);
        texts.push_back(extra_output_text(
            row.mode.toStdString(), row.first->text_value().toStdString(),
            row.second->text_value().toStdString(),
            row.format->currentData().toString().toStdString(), row.suffix->text().toStdString()));
    }
    return texts;
}

// Six clicks are made for a limit of four: a disabled button ignores click(), so the surplus ones
// must add nothing.
TEST(ExtraOutputs, RowsAreAddedUpToFourRemovedAnywhereAndEachReadsAsItsText) {
    ExtraOutputsEditor editor;
    QSignalSpy changed(&editor, &ExtraOutputsEditor::changed);
    EXPECT_EQ(editor.row_count(), 0);
    EXPECT_TRUE(editor.texts().empty());
    for (int i = 0; i < 6; ++i)
        editor.add_button()->click();
    ASSERT_EQ(editor.row_count(), int(MAX_EXTRA_OUTPUTS));
    EXPECT_FALSE(editor.add_button()->isEnabled());
    // Each new row has a suffix of its own, and every row reads.
    EXPECT_FALSE(editor.check("").has_value());
    // Rows 1, 2 and 3 each get a different change while row 0 stays as made, so a value read from
    // the wrong row would show up in the comparison below.
    editor.row(1).suffix->setText("_web");
    editor.set_row_mode(1, "percent");
    editor.row(1).first->set_text_value("25");
    editor.row(2).format->setCurrentIndex(editor.row(2).format->findData("webp"));
    editor.set_row_mode(3, "fill");
    EXPECT_EQ(editor.texts(), expected_texts(editor));
    // The parts are the mode, the number, the format and the suffix. Row 1's format was never
    // touched, so it is still "keep", and "percent" leaves the second number out.
    EXPECT_EQ(editor.texts()[1], "percent:25:keep:_web");
    EXPECT_TRUE(editor.row(1).second->isHidden());
    EXPECT_FALSE(editor.row(3).second->isHidden());
    // Taken before the removal: when row 1 goes, the old rows 2 and 3 must move up to 1 and 2 with
    // their texts unchanged.
    const std::vector<std::string> before = editor.texts();
    editor.row(1).remove->click();
    ASSERT_EQ(editor.row_count(), 3);
    EXPECT_TRUE(editor.add_button()->isEnabled());
    EXPECT_EQ(editor.texts(), (std::vector<std::string>{before[0], before[2], before[3]}));
    ASSERT_GT(changed.count(), 0);
    // How many signals the earlier steps sent is left open; from here on, one edit of a suffix
    // must send exactly one.
    const int seen = changed.count();
    editor.row(0).suffix->setText("_a");
    EXPECT_EQ(changed.count(), seen + 1);
}

// A preset gives both a width and a height, so "percent" and "fit" turn into "pad", while "pad"
// and "fill" stay. The numbers must land in the row whichever mode it had before.
TEST(ExtraOutputs, APresetFillsTheNumbersAndKeepsFillElsePads) {
    ExtraOutputsEditor editor;
    editor.set_presets({{"Square (1080 x 1080)", 1080, 1080}, {"Banner (1500 x 500)", 1500, 500}});
    editor.add_row();
    const ExtraOutputsEditor::Row& row = editor.row(0);
    const int banner = row.size->findText("Banner (1500 x 500)");
    ASSERT_GE(banner, 0);
    for (const auto& [mode, after] : std::vector<std::pair<QString, QString>>{
             {"percent", "pad"}, {"fit", "pad"}, {"pad", "pad"}, {"fill", "fill"}}) {
        editor.set_row_mode(0, mode);
        row.size->setCurrentIndex(banner);
        // Qt sends activated() only when a user picks an item, not for setCurrentIndex(), so the
        // test sends it itself.
        Q_EMIT row.size->activated(banner);
        EXPECT_EQ(editor.row(0).mode, after) << mode.toStdString();
        // The banner's 1500 and 500 become the first and second number. "keep" and "_2" are what
        // the new row started with, so a preset must not touch the format or the suffix.
        EXPECT_EQ(editor.texts()[0],
                  extra_output_text(after.toStdString(), "1500", "500", "keep", "_2"));
        // The list then shows the mode, as the row is now.
        EXPECT_EQ(row.size->currentData().toString(), after);
    }
}

// Each case gets a new editor with three rows, changes one thing and calls check() with "_web" as
// the main suffix. check() returns the problem and also marks the row, so the return value and the
// row's controls are compared with each other.
TEST(ExtraOutputs, TheFirstRowThatDoesNotReadIsFramedWithItsReasonUnderIt) {
    struct Case {
        const char* what;
        int bad_row;  // -1: every row reads
        std::function<void(ExtraOutputsEditor&)> change;
    };
    // "_WEB " counts as the main suffix "_web": neither case nor the space at the end makes a
    // difference. With a suffix used twice, the later row is blamed: row 0 starts with "_2", so
    // giving it to row 2 marks row 2.
    const std::vector<Case> cases = {
        {"as made", -1, [](ExtraOutputsEditor&) {}},
        {"the main suffix", 1, [](ExtraOutputsEditor& e) { e.row(1).suffix->setText("_WEB "); }},
        {"a suffix twice", 2, [](ExtraOutputsEditor& e) { e.row(2).suffix->setText("_2"); }},
        {"no number", 0, [](ExtraOutputsEditor& e) { e.row(0).first->set_text_value("abc"); }},
        {"zero", 1, [](ExtraOutputsEditor& e) { e.row(1).second->set_text_value("0"); }},
        {"a folder in the suffix", 2,
         [](ExtraOutputsEditor& e) { e.row(2).suffix->setText("_a/b"); }},
    };
    for (const char* lang : {"en", "fr"}) {
        set_lang(lang);
        for (const Case& c : cases) {
            ExtraOutputsEditor editor;
            for (int i = 0; i < 3; ++i)
                editor.add_row();
            editor.retranslate();
            c.change(editor);
            const auto problem = editor.check("_web");
            const std::string what = std::string(lang) + ", " + c.what;
            // An assertion that stops the test, because the problem is dereferenced below for the
            // bad row.
            ASSERT_EQ(problem.has_value(), c.bad_row >= 0) << what;
            for (int i = 0; i < editor.row_count(); ++i) {
                const ExtraOutputsEditor::Row& row = editor.row(i);
                // With bad_row at -1 no index matches, so every row must be without frame and
                // warning.
                const bool bad = i == c.bad_row;
                // isHidden() is asked because the editor is never shown: isVisible() would be
                // false for every row, bad or not.
                EXPECT_EQ(!row.warning->isHidden(), bad) << what << " row " << i;
                EXPECT_EQ(!row.frame->styleSheet().isEmpty(), bad) << what << " row " << i;
                if (!bad)
                    continue;
                EXPECT_EQ(problem->row, i) << what;
                EXPECT_EQ(row.warning->text(), problem->text) << what;
                EXPECT_EQ(row.suffix->accessibleDescription(), problem->text) << what;
                // Rows are counted from 1 in the text, so row 1 is told as 2. The reason is left
                // out by passing an empty "e", which leaves the opening words to compare.
                EXPECT_TRUE(problem->text.startsWith(
                    tq("also_write_bad_row", {{"n", std::to_string(i + 1)}, {"e", ""}})))
                    << what << ": " << problem->text.toStdString();
            }
            // Mended, the frame and the line go.
            if (problem) {
                ExtraOutputsEditor fresh;
                EXPECT_FALSE(fresh.check("_web").has_value());
            }
        }
    }
    set_lang("en");
}

// Two rows are needed to see that each name carries its own row's number and not a fixed one.
TEST(ExtraOutputs, EveryControlOfARowIsNamedWithItsNumberInBothLanguages) {
    ExtraOutputsEditor editor;
    editor.add_row();
    editor.add_row();
    for (const char* lang : {"fr", "en"}) {
        set_lang(lang);
        editor.retranslate();
        EXPECT_EQ(editor.heading()->text(), tq("also_write")) << lang;
        EXPECT_EQ(editor.heading()->toolTip(), tq("also_write_tip")) << lang;
        // A sign without words: they are its name and its tooltip.
        EXPECT_TRUE(editor.add_button()->text().isEmpty());
        EXPECT_EQ(editor.add_button()->accessibleName(), tq("also_write_add")) << lang;
        EXPECT_EQ(editor.add_button()->toolTip(), tq("also_write_add")) << lang;
        for (int i = 0; i < editor.row_count(); ++i) {
            const ExtraOutputsEditor::Row& row = editor.row(i);
            // Builds the expected name from the row's number and the control's own word, both in
            // the language set above.
            const auto name = [&](const char* key) {
                return tq("also_write_row", {{"n", std::to_string(i + 1)}, {"what", t(key)}});
            };
            EXPECT_EQ(row.size->accessibleName(), name("also_write_size")) << lang;
            EXPECT_EQ(row.format->accessibleName(), name("also_write_format")) << lang;
            EXPECT_EQ(row.suffix->accessibleName(), name("also_write_suffix")) << lang;
            EXPECT_EQ(row.remove->accessibleName(), name("also_write_remove")) << lang;
            EXPECT_EQ(row.remove->toolTip(), name("also_write_remove")) << lang;
            // Positions matter here: "fill" has to stay the fourth entry of the size list, and
            // keeping the format the last entry of the format list.
            EXPECT_EQ(row.size->itemText(3), tq("fill")) << lang;
            EXPECT_EQ(row.format->itemText(row.format->count() - 1), tq("keep_format")) << lang;
        }
    }
    set_lang("en");
}

TEST(Resolution, EmptyOrAWholeNumberFrom1To10000IsUsableAndAnythingElseShowsAtOnce) {
    struct Case {
        const char* text;
        bool usable;
    };
    // Both ends of the range count, 1 and 10000, while 0 and 10001 do not. An empty text is
    // usable, spaces around the number are ignored, and "96.5" passes too, but "72dpi" with its
    // unit does not.
    const Case cases[] = {
        {"", true},     {"300", true},  {" 72 ", true},   {"10000", true},
        {"1", true},    {"96.5", true}, {"0", false},     {"10001", false},
        {"abc", false}, {"-5", false},  {"72dpi", false},
    };
    ResolutionField field;
    for (const char* lang : {"en", "fr"}) {
        set_lang(lang);
        field.retranslate();
        EXPECT_EQ(field.label()->text(), tq("dpi")) << lang;
        EXPECT_EQ(field.unit()->text(), tq("dpi_unit")) << lang;
        EXPECT_EQ(field.field()->accessibleName(), tq("acc_dpi")) << lang;
        EXPECT_EQ(field.field()->toolTip(), tq("tip_dpi")) << lang;
        for (const Case& c : cases) {
            // One field serves all cases, so a warning must also go away again: "72dpi" ends the
            // first language and the empty text starts the second.
            field.set_text_value(QString::fromUtf8(c.text));
            EXPECT_EQ(field.usable(), c.usable) << lang << " \"" << c.text << "\"";
            EXPECT_EQ(field.warning()->isHidden(), c.usable) << lang << " \"" << c.text << "\"";
            // The reason is given to the screen reader as well, and has to be taken back once the
            // text is usable.
            EXPECT_EQ(field.field()->accessibleDescription(),
                      c.usable ? QString() : tq("dpi_unusable"))
                << lang << " \"" << c.text << "\"";
        }
    }
    set_lang("en");
}

// The button depends on the content: a box made before the label and the action are filled in has
// none, and save_report_button() is then null.
TEST(SummaryBoxReport, TheSaveButtonShowsWithItsActionAndLeavesTheBoxOpen) {
    SummaryContent content;
    content.title = "Done";
    content.message = "2 converted.";
    {
        SummaryBox plain(nullptr, content);
        EXPECT_EQ(plain.save_report_button(), nullptr);
    }
    int saved = 0;
    QWidget* from = nullptr;
    content.save_report_label = "Save the report…";
    // The action is handed the box it was clicked in; it is kept here to compare with the real one
    // below.
    content.save_report = [&](QWidget* box) {
        ++saved;
        from = box;
    };
    SummaryBox box(nullptr, content);
    ASSERT_NE(box.save_report_button(), nullptr);
    EXPECT_EQ(box.save_report_button()->text(), content.save_report_label);
    box.show();
    // Clicked twice, since a first click that closed the box or used up the button would leave the
    // count at 1.
    box.save_report_button()->click();
    box.save_report_button()->click();
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(from, &box);
    EXPECT_TRUE(box.isVisible());
    // Saving the report must not be taken for the choice to open the folder.
    EXPECT_FALSE(box.open_folder_chosen());
}

}  // namespace
}  // namespace tolvane::testing
