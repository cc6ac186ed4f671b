/*
 * Drives the preset list of the main window from outside and checks three things after each
 * action: the entries shown, the dialogs recorded and the contents of presets.json. A test
 * prepares the settings folder first, then opens the window, queues the answers the dialogs will
 * give, and only then clicks a button by its key. The list and the file are compared separately
 * because they differ in order: the list is sorted by name, while the file keeps the order in
 * which presets were added. File contents are parsed here independently, so a mistake shared by
 * the program's own reader and writer would still show.
 */
#include "ui/number_field.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <optional>
#include <system_error>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

QStringList labels(const TolvaneApp& a) {
    QStringList out;
    for (int i = 0; i < a.preset_combo->count(); ++i)
        out << a.preset_combo->itemText(i);
    return out;
}

// The label the list shows, or an empty text when nothing is selected.
QString shown(const TolvaneApp& a) {
    return a.preset_combo->currentIndex() < 0 ? QString() : a.preset_combo->currentText();
}

// Chooses an entry as the user does: the list then reports it as activated.
void choose(TolvaneApp& a, const QString& label) {
    const int index = a.preset_combo->findText(label);
    // A fatal assertion leaves only this helper, not the calling test, which goes on with the old
    // selection. A mistyped label therefore brings further failures after this one.
    ASSERT_GE(index, 0) << label.toStdString();
    a.preset_combo->setCurrentIndex(index);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. Without it the entry would be selected but a handler of activated would not
    // run.
    Q_EMIT a.preset_combo->activated(index);
}

// The two exact-size fields, width first.
std::pair<NumberField*, NumberField*> exact_fields(TolvaneApp& a) {
    // The fields are found by position among the number fields under "f3": the fourth and the
    // fifth. Adding, removing or reordering a number field before them makes these indexes point
    // at the wrong ones.
    const auto fields = a.w.at("f3")->findChildren<NumberField*>();
    return {fields.at(3), fields.at(4)};
}

void set_exact_size(TolvaneApp& a, const QString& width, const QString& height) {
    // Takes raw text rather than numbers, so that tests can also enter what is not a valid size,
    // such as "abc" or an empty text.
    exact_fields(a).first->set_text_value(width);
    exact_fields(a).second->set_text_value(height);
}

void expect_confirmation(const ScriptedDialogs::Call& call, const QString& question) {
    EXPECT_EQ(call.kind, "yes_no");
    EXPECT_EQ(call.title, "Confirm");
    EXPECT_EQ(call.text, question);
}

using Members = std::vector<std::pair<std::string, std::pair<int, int>>>;

// The presets file read back member by member, in file order, without the program's reader.
Members file_members(const fs::path& file) {
    // ordered_json keeps the members as they stand in the file; plain nlohmann::json would sort
    // them by name and hide a wrong order. Malformed text, or a size with fewer than two numbers,
    // throws.
    const auto json = nlohmann::ordered_json::parse(read_file(file));
    Members out;
    for (const auto& [name, size] : json.items())
        out.emplace_back(name, std::pair{size.at(0).get<int>(), size.at(1).get<int>()});
    return out;
}

// In the order of the list, by name. The two spaces before the bracket and the × sign belong to
// the label, since choose() looks for the exact text.
const QStringList english_labels = {
    "Facebook cover  (820×312 px)",
    "Social square  (1080×1080 px)",
    "Story / Reel  (1080×1920 px)",
    "YouTube thumbnail  (1280×720 px)",
};

// Sorted by the French names, so the 1280×720 entry comes third here but last in English.
const QStringList french_labels = {
    "Bannière Facebook  (820×312 px)",
    "Carré réseaux sociaux  (1080×1080 px)",
    "Miniature YouTube  (1280×720 px)",
    "Story / Reel  (1080×1920 px)",
};

// In file order, which is not the order of english_labels: "Story / Reel" is index 1 here and
// index 2 there. Tests that leave out one entry by index must use the right one for each.
const Members english_members = {
    {"Social square", {1080, 1080}},
    {"Story / Reel", {1080, 1920}},
    {"Facebook cover", {820, 312}},
    {"YouTube thumbnail", {1280, 720}},
};

class WindowPresets : public WindowTest {
  protected:
    fs::path presets_path() const { return settings_folder / "presets.json"; }
    Members stored() const { return file_members(presets_path()); }
    // Called before open(), so that the window finds the file when it starts.
    void store_presets(const std::string& content) const {
        fs::create_directories(settings_folder);
        write_file(presets_path(), content);
    }
};

TEST_F(WindowPresets, WithoutAFileTheBuiltInPresetsOfTheLanguageAreListedInOrder) {
    const std::pair<const char*, QStringList> cases[] = {
        {"en_GB.UTF-8", english_labels},
        {"fr_FR.UTF-8", french_labels},
    };
    for (const auto& [locale_name, expected] : cases) {
        SCOPED_TRACE(locale_name);
        // Clears whatever the previous pass left, so that only the locale set below can decide the
        // language.
        fs::remove_all(settings_folder);
        // Must come before open() and stay alive during it, because the language is detected from
        // the environment at the start.
        const ScopedEnv detected("LC_ALL", std::string(locale_name));
        TolvaneApp& a = open();
        EXPECT_EQ(labels(a), expected);
        EXPECT_EQ(shown(a), "");
        // Showing the built-in presets does not write them; the file appears only with a change.
        EXPECT_FALSE(fs::exists(presets_path()));
    }
}

TEST_F(WindowPresets, AnUnreadableFileIsKeptBesideBeforeTheFirstWriteAndTheUserToldOnce) {
    // Valid JSON, but "Mine B" has one number instead of two. That spoils the whole file: "Mine A"
    // and "Mine C" are not listed either.
    const std::string mine = R"({"Mine A":[111,222],"Mine B":[333],"Mine C":[5,6]})";
    store_presets(mine);
    // The first backup name is already taken, so the copy has to go to .bak.1 and leave this one
    // untouched.
    write_file(settings_folder / "presets.json.bak", "an older copy");
    TolvaneApp& a = open();
    EXPECT_EQ(labels(a), english_labels);
    EXPECT_TRUE(dialogs.calls.empty());  // nothing is said until a write would replace it

    // One name for each of the two clicks on the add button, used in this order.
    dialogs.texts = {QString("New"), QString("Newer")};
    click(a, "b_add_preset");
    const fs::path kept = settings_folder / "presets.json.bak.1";
    ASSERT_EQ(dialogs.of_kind("info").size(), 1u);
    EXPECT_EQ(dialogs.of_kind("info")[0].text,
              QString::fromStdString("The presets file could not be read, so the built-in presets "
                                     "were used instead. Before the new file is written, the old "
                                     "one is kept as:\n" +
                                     kept.string()));
    EXPECT_EQ(read_file(kept), mine);
    EXPECT_EQ(read_file(settings_folder / "presets.json.bak"), "an older copy");
    // The first write stores the built-in presets as well as the new one. The size fields were not
    // touched, so the new preset gets their starting values, 1080×1080.
    Members expected = english_members;
    expected.push_back({"New", {1080, 1080}});
    EXPECT_EQ(stored(), expected);

    click(a, "b_add_preset");  // the new file is the program's own: no second copy, no word
    EXPECT_EQ(dialogs.of_kind("info").size(), 1u);
    EXPECT_FALSE(fs::exists(settings_folder / "presets.json.bak.2"));
    expected.push_back({"Newer", {1080, 1080}});
    EXPECT_EQ(stored(), expected);
}

TEST_F(WindowPresets, ChoosingAPresetFillsTheExactSizeAndSelectsPadFromAnyMode) {
    store_presets(R"({"Poster": [600, 900], "Strip": [2000, 100]})");
    TolvaneApp& a = open();
    // The two presets alternate, so a size left from the previous pass cannot satisfy the checks.
    // The last case starts in pad mode already.
    const std::tuple<const char*, QString, int, int> cases[] = {
        {"rb_pct", "Poster  (600×900 px)", 600, 900},
        {"rb_fit", "Strip  (2000×100 px)", 2000, 100},
        {"rb_none", "Poster  (600×900 px)", 600, 900},
        {"rb_pad", "Strip  (2000×100 px)", 2000, 100},
    };
    for (const auto& [mode_button, label, width, height] : cases) {
        SCOPED_TRACE(mode_button);
        click(a, mode_button);
        // Text that matches neither preset: choosing one must replace it, and without any
        // complaint about the invalid entry.
        set_exact_size(a, "abc", "12.5");
        choose(a, label);
        EXPECT_EQ(a.settings.mode(), "pad");
        EXPECT_TRUE(static_cast<QAbstractButton*>(a.w.at("rb_pad"))->isChecked());
        EXPECT_EQ(a.settings.exact_width(), width);
        EXPECT_EQ(a.settings.exact_height(), height);
        EXPECT_EQ(exact_fields(a).first->text_value(), QString::number(width));
        EXPECT_EQ(exact_fields(a).second->text_value(), QString::number(height));
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(WindowPresets, AddingStoresTheTrimmedNameAtTheEndAndSelectsIt) {
    TolvaneApp& a = open();
    // Spaces around a number are ignored and a fraction is cut off, not rounded: " 640 " gives 640
    // and "480.9" gives 480.
    set_exact_size(a, " 640 ", "480.9");
    dialogs.texts.push_back("  Bannière été \t");
    click(a, "b_add_preset");

    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "text");
    EXPECT_EQ(dialogs.calls[0].title, "New preset");
    EXPECT_EQ(dialogs.calls[0].text, "Preset name:");
    Members expected = english_members;
    expected.push_back({"Bannière été", {640, 480}});
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(shown(a), "Bannière été  (640×480 px)");
    // Last in the file but first in the list, since "Bannière" sorts before "Facebook". The
    // selection has to follow the name, not the position in the file.
    EXPECT_EQ(labels(a).indexOf(shown(a)), 0);
    // Adding leaves the mode alone.
    EXPECT_EQ(a.settings.mode(), "percent");
}

TEST_F(WindowPresets, AnAddThatCannotReadItsNameOrSizeStoresNothing) {
    struct Case {
        const char* what;
        std::optional<QString> name;
        QString width;
        QString height;
    };
    // A missing value stands for a cancelled prompt, an empty text for a prompt confirmed without
    // a name. "12px" is refused as a whole; its leading digits are not used.
    const Case cases[] = {
        {"cancelled", std::nullopt, "640", "480"},     {"empty name", "", "640", "480"},
        {"blank name", " \t  ", "640", "480"},         {"width not a number", "New", "abc", "480"},
        {"height not a number", "New", "640", "12px"}, {"width left empty", "New", "", "480"},
    };
    TolvaneApp& a = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.calls.clear();
        set_exact_size(a, c.width, c.height);
        dialogs.texts.push_back(c.name);
        click(a, "b_add_preset");
        // One dialog in each case, even where the size is at fault: no error message follows.
        EXPECT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(labels(a), english_labels);
        EXPECT_EQ(shown(a), "");
        EXPECT_FALSE(fs::exists(presets_path()));
    }
}

TEST_F(WindowPresets, AddingAnExistingNameAsksAndOnYesKeepsItsPlace) {
    const std::string file = R"({"Alpha": [1, 1], "Beta": [2, 2], "Gamma": [3, 3]})";
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Written anew for each pass, because the "yes" pass changes Beta in it.
        store_presets(file);
        dialogs.calls.clear();
        TolvaneApp& a = open();
        set_exact_size(a, "70", "80");
        dialogs.texts.push_back(" Beta ");
        dialogs.yes_no.push_back(yes);
        click(a, "b_add_preset");

        // The name prompt comes first and the question second. The question quotes the name
        // without the spaces typed around it.
        ASSERT_EQ(dialogs.calls.size(), 2u);
        expect_confirmation(dialogs.calls[1], "Preset \"Beta\" already exists. Replace it?");
        if (yes) {
            // The replaced preset keeps its second place with the new size; it is not removed and
            // added again at the end.
            EXPECT_EQ(stored(),
                      (Members{{"Alpha", {1, 1}}, {"Beta", {70, 80}}, {"Gamma", {3, 3}}}));
            EXPECT_EQ(shown(a), "Beta  (70×80 px)");
        } else {
            // Compares the raw text, so even rewriting the same presets with other spacing would
            // fail.
            EXPECT_EQ(read_file(presets_path()), file);
            EXPECT_EQ(shown(a), "");
            EXPECT_TRUE(labels(a).contains("Beta  (2×2 px)"));
        }
    }
}

TEST_F(WindowPresets, NamesDifferingOnlyInCaseAreSeparatePresetsSideBySide) {
    TolvaneApp& a = open();
    for (const auto& [name, size] : {std::pair{"story / reel", "100"}, {"STORY / REEL", "200"}}) {
        set_exact_size(a, size, size);
        dialogs.texts.push_back(QString(name));
        click(a, "b_add_preset");
    }
    // No replace question was asked: every dialog was a name prompt.
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_TRUE(dialogs.of_kind("yes_no").empty());
    // Sorting ignores case, which puts the three names together; among themselves they stand in
    // the order they have in the file.
    EXPECT_EQ(labels(a), (QStringList{
                             "Facebook cover  (820×312 px)",
                             "Social square  (1080×1080 px)",
                             "Story / Reel  (1080×1920 px)",
                             "story / reel  (100×100 px)",
                             "STORY / REEL  (200×200 px)",
                             "YouTube thumbnail  (1280×720 px)",
                         }));
    Members expected = english_members;
    expected.push_back({"story / reel", {100, 100}});
    expected.push_back({"STORY / REEL", {200, 200}});
    EXPECT_EQ(stored(), expected);
}

TEST_F(WindowPresets, DeletingWithNothingSelectedAsksToSelectOneInTheCurrentLanguage) {
    TolvaneApp& a = open();
    click(a, "b_del_preset");
    // Gives the language change below a selection to clear, so that the second delete again finds
    // nothing selected.
    choose(a, "Social square  (1080×1080 px)");
    choose_language(a, "fr");
    // A language change clears the selection and leaves the built-in names as they were.
    EXPECT_EQ(shown(a), "");
    EXPECT_EQ(labels(a), english_labels);
    click(a, "b_del_preset");

    const auto infos = dialogs.of_kind("info");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].title, "Info");
    EXPECT_EQ(infos[0].text, "Select a preset to delete first.");
    EXPECT_EQ(infos[1].title, "Info");
    EXPECT_EQ(infos[1].text, "Sélectionnez d'abord un préréglage à supprimer.");
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_FALSE(fs::exists(presets_path()));
}

TEST_F(WindowPresets, DeletingAsksAndOnYesRemovesAndWrites) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The "yes" pass writes a file without the deleted preset; removing it lets the "no" pass
        // start from the built-in presets again.
        fs::remove_all(settings_folder);
        dialogs.calls.clear();
        TolvaneApp& a = open();
        choose(a, "Story / Reel  (1080×1920 px)");
        dialogs.yes_no.push_back(yes);
        click(a, "b_del_preset");

        ASSERT_EQ(dialogs.calls.size(), 1u);
        expect_confirmation(dialogs.calls[0], "Delete preset \"Story / Reel\"?");
        if (yes) {
            // The same preset is left out twice: index 2 of the labels, index 1 of the members.
            EXPECT_EQ(labels(a),
                      (QStringList{english_labels[0], english_labels[1], english_labels[3]}));
            EXPECT_EQ(shown(a), "");
            EXPECT_EQ(stored(),
                      (Members{english_members[0], english_members[2], english_members[3]}));
        } else {
            EXPECT_EQ(labels(a), english_labels);
            EXPECT_EQ(shown(a), "Story / Reel  (1080×1920 px)");
            EXPECT_FALSE(fs::exists(presets_path()));
        }
    }
}

TEST_F(WindowPresets, DeletingEveryPresetWritesAnEmptyObjectAndTheNextStartBringsBackTheBuiltIns) {
    TolvaneApp& a = open();
    // Ends because each confirmed delete shortens the list by one, four times for the built-in
    // presets. A delete that had no effect would keep it running forever.
    while (a.preset_combo->count() > 0) {
        choose(a, a.preset_combo->itemText(a.preset_combo->count() - 1));
        dialogs.yes_no.push_back(true);
        click(a, "b_del_preset");
    }
    EXPECT_EQ(read_file(presets_path()), "{}");
    EXPECT_TRUE(dialogs.of_kind("error").empty());

    // The next start is in French: the built-in presets come back in that language.
    root.reset();
    // Stored before open(), which takes the language of the new window from it.
    store_settings(R"({"lang": "fr", "bg_color": "#FFFFFF"})");
    TolvaneApp& next = open();
    EXPECT_EQ(labels(next), french_labels);
    // The built-in presets are only shown again; the start leaves the empty object on disk.
    EXPECT_EQ(read_file(presets_path()), "{}");
}

TEST_F(WindowPresets, AFailedWriteShowsTheSystemMessageAndKeepsTheChangeInTheList) {
    struct Case {
        const char* what;
        void (*break_folder)(const fs::path& settings_folder);
        std::errc error;
    };
    // Each case blocks the write at a different level: first the folder cannot hold files, then
    // the target name itself is taken by a folder.
    const Case cases[] = {
        {"the settings folder is a file",
         [](const fs::path& folder) { write_file(folder, "not a folder"); },
         std::errc::not_a_directory},
        {"presets.json is a folder",
         [](const fs::path& folder) { fs::create_directories(folder / "presets.json"); },
         std::errc::is_a_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.reset();
        // Also removes the plain file that the first case puts in place of the folder.
        fs::remove_all(settings_folder);
        dialogs.calls.clear();
        c.break_folder(settings_folder);
        TolvaneApp& a = open();
        // Taken from the system at run time, so the test does not depend on the platform's
        // wording.
        const QString system_message =
            QString::fromStdString(std::make_error_code(c.error).message());

        set_exact_size(a, "300", "200");
        dialogs.texts.push_back("Card");
        click(a, "b_add_preset");
        EXPECT_EQ(shown(a), "Card  (300×200 px)");
        choose(a, "Facebook cover  (820×312 px)");
        dialogs.yes_no.push_back(true);
        click(a, "b_del_preset");
        EXPECT_FALSE(labels(a).contains("Facebook cover  (820×312 px)"));
        EXPECT_TRUE(labels(a).contains("Card  (300×200 px)"));

        const auto errors = dialogs.of_kind("error");
        // One error for the failed add and one for the failed delete; the first failure does not
        // silence the second.
        ASSERT_EQ(errors.size(), 2u);
        for (const auto& error : errors) {
            EXPECT_EQ(error.title, "Error");
            EXPECT_TRUE(error.text.startsWith("Could not save presets:\n"))
                << error.text.toStdString();
            EXPECT_TRUE(error.text.contains(system_message)) << error.text.toStdString();
        }
        // A plain existence check would not do: in the second case the path exists, as a folder.
        EXPECT_FALSE(fs::is_regular_file(presets_path()));
    }
}

}  // namespace
}  // namespace tolvane::testing
