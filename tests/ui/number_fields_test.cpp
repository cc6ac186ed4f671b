// The largest file size: a text that is no usable size shows at once and refuses the start
// before anything is created.
#include "ui/number_field.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;
using MaxSizeField = WindowTest;

// Both languages share one window, so each case starts from what the case before it left behind. A
// usable text only has to keep the warning hidden; an unusable one goes on to a real start_flow(),
// which must end in a single error dialog and leave the disk and the start button as they were.
TEST_F(MaxSizeField, ATextThatIsNoUsableSizeShowsAtOnceAndRefusesTheStartBeforeAnythingIsMade) {
    const fs::path src = scratch.path() / "photos";
    make_images(src, 2);
    struct Case {
        const char* text;
        int unit;  // 0: KB, 1: MB
        bool usable;
    };
    // The edges: 8000 MB still counts and 9000 MB does not. Comma and point both work as the
    // decimal sign, and spaces around the number are ignored, but a unit typed into the text or an
    // exponent such as "1e3" is refused.
    const Case cases[] = {
        {"300", 0, true},   {"1,5", 1, true}, {" 2.5 ", 1, true}, {"8000", 1, true},
        {"abc", 0, false},  {"0", 1, false},  {"0,0", 0, false},  {"5 GB", 1, false},
        {"9000", 1, false}, {"-3", 0, false}, {"", 0, false},     {"1e3", 0, false},
    };
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    a.root->show();
    auto* on = static_cast<QCheckBox*>(a.w.at("cb_max_size"));
    auto* field = static_cast<NumberField*>(a.w.at("max_size"));
    auto* unit = static_cast<QComboBox*>(a.w.at("cb_max_size_unit"));
    auto* warning = static_cast<QLabel*>(a.w.at("lb_max_size_warning"));
    auto* more = static_cast<QAbstractButton*>(a.w.at("b_more"));
    for (const char* lang : {"en", "fr"}) {
        choose_language(a, lang);
        for (const Case& c : cases) {
            const std::string what = std::string(lang) + " \"" + c.text + "\"";
            // The refused start of the case before leaves "More options" open. It is closed again
            // here, or the check below that the start opens it would pass without proving
            // anything.
            if (more->isChecked())
                more->click();
            on->setChecked(true);
            unit->setCurrentIndex(c.unit);
            field->set_text_value(QString::fromUtf8(c.text));
            // Shown in its place, under the field, whether "More options" is open or not.
            EXPECT_EQ(!warning->isHidden(), !c.usable) << what;
            // Starting with a usable size would run a real job, which could create the very folder
            // whose absence later cases check.
            if (c.usable)
                continue;
            // The wording is spelled out rather than looked up, so a changed text fails here. The
            // std::string makes the comparison go by characters, not by pointers.
            EXPECT_EQ(warning->text(),
                      QString::fromUtf8(lang == std::string("en")
                                            ? "Not a size: type a number above 0, such as 300 or "
                                              "1.5, in KB or MB, up to 8000 MB."
                                            : "Pas une taille : un nombre supérieur à 0, comme 300 "
                                              "ou 1,5, en Ko ou en Mo, jusqu'à 8000 Mo."))
                << what;
            EXPECT_EQ(field->accessibleDescription(), warning->text()) << what;
            // Emptied so that the count of one below covers this start alone.
            dialogs.calls.clear();
            a.start_flow();
            ASSERT_EQ(dialogs.calls.size(), 1u) << what;
            EXPECT_EQ(dialogs.calls[0].kind, "error") << what;
            EXPECT_TRUE(dialogs.calls[0].text.contains(QString::fromUtf8(c.text).trimmed()))
                << what;
            EXPECT_TRUE(dialogs.calls[0].text.endsWith(warning->text())) << what;
            EXPECT_FALSE(fs::exists(src / "resized")) << what;
            EXPECT_TRUE(a.w.at("btn")->isEnabled()) << what;
            // The field is shown, with the keyboard in it.
            EXPECT_TRUE(more->isChecked()) << what;
            EXPECT_TRUE(field->isVisibleTo(a.root)) << what;
        }
    }
    // Off, the text does not matter; back on, it is judged again.
    field->set_text_value("abc");
    // The text stays "abc": only the box changes, so the start must now go through to the summary
    // without an error.
    on->setChecked(false);
    EXPECT_TRUE(warning->isHidden());
    dialogs.calls.clear();
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_TRUE(dialogs.of_kind("error").empty());
    // No text is typed in between, so ticking the box must be enough to bring the warning back.
    on->setChecked(true);
    EXPECT_FALSE(warning->isHidden());
}

}  // namespace
}  // namespace tolvane::testing
