/*
 * Checks the table of texts, TR, and the functions that read it: set_lang and current_lang for the
 * language in use, t for a lookup with its values, and fill_placeholders for the replacement
 * alone. The table tests read TR directly and so do not depend on the current language. The tests
 * that switch it use a fixture, because the choice outlives each test.
 */
#include "texts/texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace tolvane {
namespace {

// Returns the keys without their texts, so that two languages can be compared as sets; at throws
// if the language is not in the table.
std::set<std::string> keys_of(const std::string& lang) {
    std::set<std::string> keys;
    for (const auto& [key, text] : TR.at(lang))
        keys.insert(key);
    return keys;
}

TEST(TextTable, BothLanguagesHoldTheSameKeys) {
    // With exactly two languages, comparing "fr" with "en" below covers the whole table.
    ASSERT_EQ(TR.size(), 2u);
    EXPECT_EQ(keys_of("fr"), keys_of("en"));
    // The number has to be changed with each key added or removed; it catches a key lost from both
    // languages at once, which the comparison above cannot see.
    EXPECT_EQ(keys_of("fr").size(), 302u);
}

TEST(TextTable, UsesOrdinaryBlanksOnly) {
    // A no-break space typed by mistake looks the same on screen but breaks byte-exact texts.
    for (const auto& [lang, table] : TR) {
        for (const auto& [key, text] : table) {
            // These bytes are U+00A0, and those on the next line U+202F, the narrow form. French
            // typography puts such blanks before a colon or inside « », so they slip in easily.
            EXPECT_EQ(text.find("\xC2\xA0"), std::string::npos) << lang << " " << key;
            EXPECT_EQ(text.find("\xE2\x80\xAF"), std::string::npos) << lang << " " << key;
        }
    }
}

TEST(TextTable, HoldsTheTextsAsWritten) {
    // The texts are compared before any replacement, so placeholders such as {name} and {sk} must
    // stand in them literally. Code that fills them relies on these exact names.
    const struct {
        const char* lang;
        const char* key;
        const char* text;
    } cases[] = {
        {"fr", "percent", "Pourcentage :"},
        {"fr", "src_dnd", "  (glisser-déposer un dossier ici)"},
        {"fr", "exact_dims", "Dimensions exactes (sans déformation, fond ajouté) :"},
        {"fr", "overwrite", "Écraser les fichiers existants dans la destination"},
        {"fr", "preset_replace", "Le préréglage « {name} » existe déjà. Le remplacer ?"},
        {"fr", "preset_select_first", "Sélectionnez d'abord un préréglage à supprimer."},
        {"fr", "preset_save_error", "Impossible d'enregistrer les préréglages :\n{e}"},
        {"fr", "done_skip", "{sk} ignorée(s) (déjà existantes, option écraser désactivée)."},
        {"en", "src_dnd", "  (drag & drop a folder here)"},
        {"en", "dst_frame", "Output folder (empty = 'resized' subfolder)"},
        {"en", "preset_delete_confirm", "Delete preset \"{name}\"?"},
        {"en", "preset_save_error", "Could not save presets:\n{e}"},
        {"en", "pick_color", "Pick colour..."},
        {"en", "run", "START PROCESSING"},
        {"fr", "stopped_msg", "Arrêté après {n} image(s) sur {total}."},
        {"en", "stopped_msg", "Stopped after {n} of {total} image(s)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TR.at(c.lang).at(c.key), c.text) << c.lang << " " << c.key;
    }
}

TEST(TextTable, DropHintIsANoteInParenthesesAfterTwoBlanks) {
    for (const char* lang : {"fr", "en"}) {
        const std::string& hint = TR.at(lang).at("dnd_hint");
        // The opening is three characters long, two blanks and a parenthesis, so hint[3] below is
        // the first character of the note itself and must not be a third blank.
        EXPECT_EQ(hint.rfind("  (", 0), 0u) << lang;
        EXPECT_NE(hint[3], ' ') << lang;
        EXPECT_EQ(hint.back(), ')') << lang;
    }
    EXPECT_NE(TR.at("fr").at("dnd_hint"), TR.at("en").at("dnd_hint"));
}

class CurrentLanguage : public ::testing::Test {
  protected:
    // Puts back the language found when the fixture was built, whatever the test set or threw.
    ~CurrentLanguage() override { set_lang(saved_); }
    std::string saved_ = current_lang();
};

TEST_F(CurrentLanguage, EveryLookupUsesTheLanguageOfTheMoment) {
    set_lang("fr");
    EXPECT_EQ(current_lang(), "fr");
    // The same key gives another text after the switch, so t must consult the language at each
    // call and not keep an earlier result.
    EXPECT_EQ(t("ready"), "Prêt.");
    set_lang("en");
    EXPECT_EQ(current_lang(), "en");
    EXPECT_EQ(t("ready"), "Ready.");
}

TEST_F(CurrentLanguage, RefusesUnknownLanguagesAndKeys) {
    set_lang("fr");
    // A refused language must leave the current one untouched, which the check for "fr" after both
    // throws confirms.
    EXPECT_THROW(set_lang("de"), std::invalid_argument);
    EXPECT_THROW(set_lang(""), std::invalid_argument);
    EXPECT_EQ(current_lang(), "fr");
    EXPECT_THROW(t("no_such_key"), std::out_of_range);
}

TEST_F(CurrentLanguage, FillsTheTextsOwnPlaceholders) {
    set_lang("fr");
    EXPECT_EQ(t("done_status", {{"ok", "3"}, {"sk", "0"}}),
              "Terminé : 3 traitée(s), 0 ignorée(s).");
    EXPECT_EQ(t("dest", {{"dst", "/tmp/out"}}), "Destination : /tmp/out");
    set_lang("en");
    EXPECT_EQ(t("done_status", {{"ok", "12"}, {"sk", "1"}}), "Done: 12 processed, 1 skipped.");
    EXPECT_EQ(t("preset_save_error", {{"e", "disk full"}}), "Could not save presets:\ndisk full");
}

TEST_F(CurrentLanguage, ShowsAValueHoldingBracesUnchanged) {
    set_lang("en");
    // Inserted values are not searched again. The name contains {e}, and e has a value too, yet
    // the result shows {e} and not "boom"; a replacement done key by key over the whole text could
    // get this wrong.
    EXPECT_EQ(t("preset_replace", {{"name", "{e} {name} {}"}, {"e", "boom"}}),
              "Preset \"{e} {name} {}\" already exists. Replace it?");
    set_lang("fr");
    EXPECT_EQ(t("preset_delete_confirm", {{"name", "{ok}"}, {"ok", "7"}}),
              "Supprimer le préréglage « {ok} » ?");
}

TEST(FillPlaceholders, ReplacesOnlyNamedPlaceholders) {
    const TextValues values = {{"ok", "1"}, {"sk", "2"}, {"name", "a}b{c"}};
    const struct {
        // Only a known name between braces is replaced. In "{{ok}}" the inner pair goes and the
        // outer one stays, giving "{1}". An unknown name, an empty pair and an unclosed brace
        // remain as written.
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"no placeholder", "no placeholder"},
        {"{ok}/{sk}", "1/2"},
        {"{ok}{ok}", "11"},
        {"{{ok}}", "{1}"},
        {"{other} {ok}", "{other} 1"},
        {"{} {ok", "{} {ok"},
        {"}{ok}{", "}1{"},
        {"[{name}] {sk}", "[a}b{c] 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fill_placeholders(c.text, values), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tolvane
