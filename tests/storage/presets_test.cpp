/*
 * Checks how named width and height pairs are saved to presets.json, read back and listed for
 * display. The file tests run in a fresh scratch settings folder, so what they store, save or load
 * touches no other files. Loading never fails outright: text that does not hold a full set of good
 * entries is answered with the built-in set of the language, and read_presets tells such a file
 * from a missing or empty one. Saving does the reverse and throws, leaving the earlier file as it
 * was. Keeping a copy before a save is therefore a separate step, keep_presets_file, which must
 * come before save_presets replaces the text.
 */
#include "storage/presets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_settings.h"
#include "storage/settings_file.h"
#include "test_support.h"

namespace tolvane {
namespace {

using testing::listing;
using testing::read_file;
using testing::write_file;

// Walks the presets in their own order and sorts nothing, so a comparison with its result checks
// positions as well as names.
std::vector<std::string> names_of(const Presets& presets) {
    std::vector<std::string> names;
    for (const auto& [name, size] : presets)
        names.push_back(name);
    return names;
}

// Names are matched by exact letter case: "b" is replaced in first place, while "B" is a new name
// and goes last. Erasing closes the gap without moving the others, so b, a, B becomes a, B.
TEST(Presets, ReplacingKeepsThePlaceAndNewNamesGoLast) {
    Presets presets = {{"b", {1, 2}}, {"a", {3, 4}}};
    presets.insert_or_assign("b", {5, 6});
    presets.insert_or_assign("B", {7, 8});
    EXPECT_EQ(names_of(presets), (std::vector<std::string>{"b", "a", "B"}));
    // An assertion, not an expectation, because the next line dereferences the pointer that find
    // returns.
    ASSERT_NE(presets.find("b"), nullptr);
    EXPECT_EQ(*presets.find("b"), (PresetSize{5, 6}));
    EXPECT_EQ(*presets.find("B"), (PresetSize{7, 8}));
    EXPECT_TRUE(presets.erase("b"));
    EXPECT_FALSE(presets.erase("b"));
    EXPECT_FALSE(presets.contains("b"));
    EXPECT_EQ(names_of(presets), (std::vector<std::string>{"a", "B"}));
}

using PresetsFile = testing::ScratchSettings;

TEST_F(PresetsFile, WritesTheIndentedFormExactly) {
    const struct {
        Presets presets;
        const char* expected;
    } cases[] = {
        {{{"Social square", {1080, 1080}}},
         "{\n  \"Social square\": [\n    1080,\n    1080\n  ]\n}"},
        {{{"Say \"hi\" \\ été", {820, 312}}},
         "{\n  \"Say \\\"hi\\\" \\\\ été\": [\n    820,\n    312\n  ]\n}"},
        {{{"tab\there\x01", {1, -2}}}, "{\n  \"tab\\there\\u0001\": [\n    1,\n    -2\n  ]\n}"},
        {{{"b", {1, 2}}, {"A", {3, 4}}},
         "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"A\": [\n    3,\n    4\n  ]\n}"},
        {{}, "{}"},
    };
    for (const auto& c : cases) {
        save_presets(c.presets);
        EXPECT_EQ(read_file(PRESETS_PATH()), c.expected);
        // Each save goes over the file of the previous case; the listing shows that no temporary
        // file stays beside it.
        EXPECT_EQ(listing(folder_), "presets.json\n");
    }
}

// The names are out of alphabetical order and two differ only in case. None of them is in the
// French built-in set, so falling back to that set could not pass for a successful read.
TEST_F(PresetsFile, ReadsBackWhatItWroteInOrder) {
    const Presets written = {{"Zèbre", {10, 20}}, {"alpha", {30, 40}}, {"Alpha", {50, 60}}};
    save_presets(written);
    EXPECT_EQ(load_presets("fr"), written);
}

// Numbers lose their fraction toward zero (100.9 gives 100, -3.7 gives -3), while texts must be
// whole numbers, with a sign and surrounding spaces allowed: " 15 " gives 15 and "+7" gives 7.
// Only the first two items count, so "extra" and null after them do no harm.
TEST_F(PresetsFile, ReadsNumbersAndWholeNumberTexts) {
    const struct {
        const char* content;
        Presets expected;
    } cases[] = {
        {R"({"x": [100.9, "200"]})", {{"x", {100, 200}}}},
        {R"({"x": [-3.7, " 15 ", "extra", null]})", {{"x", {-3, 15}}}},
        {R"({"x": [1080, "+7"], "y": [0.2, "-0"]})", {{"x", {1080, 7}}, {"y", {0, 0}}}},
        {R"({"b": [1, 2], "a": [3, 4], "B": [5, 6]})",
         {{"b", {1, 2}}, {"a", {3, 4}}, {"B", {5, 6}}}},
    };
    for (const auto& c : cases) {
        store("presets.json", c.content);
        EXPECT_EQ(load_presets("en"), c.expected) << c.content;
    }
}

// The file is taken whole or not at all: one bad entry drops the good ones too, whether it comes
// before or after them. A number may be cut to a whole one but the text "2.5" is refused, and so
// are 1e10 and "99999999999", which do not fit in 32 bits.
TEST_F(PresetsFile, AnyBadMemberGivesTheBuiltInSet) {
    const char* contents[] = {
        "",
        "not json",
        R"({"a": [1, 2])",
        "{}",
        "[]",
        R"([["a", 1, 2]])",
        R"("a")",
        R"({"a": [1, 2], "b": [5]})",
        R"({"a": [5], "b": [1, 2]})",
        R"({"a": []})",
        R"({"a": "1080x1080"})",
        R"({"a": 1080})",
        R"({"a": {"w": 1, "h": 2}})",
        R"({"a": [1, "2.5"]})",
        R"({"a": [1, ""]})",
        R"({"a": [1, "two"]})",
        R"({"a": [true, 2]})",
        R"({"a": [null, 2]})",
        R"({"a": [[1], 2]})",
        R"({"a": [1e10, 2]})",
        R"({"a": [1, "99999999999"]})",
    };
    for (const char* content : contents) {
        store("presets.json", content);
        EXPECT_EQ(load_presets("fr"), DEFAULT_PRESETS.at("fr")) << content;
        // An empty object is a file read well that holds no presets.
        EXPECT_EQ(read_presets("fr").unreadable, std::string(content) != "{}") << content;
        // Reading must leave the bad text in place, or there would be nothing left for
        // keep_presets_file to copy.
        EXPECT_EQ(read_file(PRESETS_PATH()), content) << "the file was rewritten";
    }
}

TEST_F(PresetsFile, AnUnreadableFileIsKeptBesideUnderAFreeName) {
    // "Mine B" has one number instead of two, which makes the file unreadable although the other
    // two entries are good.
    const std::string mine = R"({"Mine A":[111,222],"Mine B":[333],"Mine C":[5,6]})";
    store("presets.json", mine);
    ASSERT_TRUE(read_presets("en").unreadable);
    EXPECT_EQ(keep_presets_file(), folder_ / "presets.json.bak");
    // From here the first text exists only in presets.json.bak. The second copy must therefore
    // pick another name, .bak.1, and not overwrite it.
    save_presets({{"New", {1, 2}}});
    store("presets.json", "not json either");
    EXPECT_EQ(keep_presets_file(), folder_ / "presets.json.bak.1");
    EXPECT_EQ(read_file(folder_ / "presets.json.bak"), mine);
    EXPECT_EQ(read_file(folder_ / "presets.json.bak.1"), "not json either");
    EXPECT_EQ(read_file(PRESETS_PATH()), "not json either");  // kept, not moved

    // What cannot be copied (here a folder in the file's place, which holds no presets to keep
    // and so is never taken for an unreadable file) is moved aside whole.
    std::filesystem::remove(PRESETS_PATH());
    std::filesystem::create_directories(PRESETS_PATH());
    EXPECT_FALSE(read_presets("en").unreadable);
    EXPECT_EQ(keep_presets_file(), folder_ / "presets.json.bak.2");
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "presets.json.bak.2"));
    // Succeeds only because the folder was moved away first; a file cannot be put where a folder
    // still stands.
    save_presets({{"New", {1, 2}}});
    EXPECT_FALSE(read_presets("en").unreadable);
    EXPECT_EQ(listing(folder_),
              "presets.json\npresets.json.bak\npresets.json.bak.1\npresets.json.bak.2\n");
}

// Spells out the built-in sets that other tests take from DEFAULT_PRESETS. A language without a
// set of its own, such as "de", gets the English one.
TEST_F(PresetsFile, WithoutAFileGivesTheBuiltInSetOfTheLanguage) {
    const Presets fr = {
        {"Carré réseaux sociaux", {1080, 1080}},
        {"Story / Reel", {1080, 1920}},
        {"Bannière Facebook", {820, 312}},
        {"Miniature YouTube", {1280, 720}},
    };
    const Presets en = {
        {"Social square", {1080, 1080}},
        {"Story / Reel", {1080, 1920}},
        {"Facebook cover", {820, 312}},
        {"YouTube thumbnail", {1280, 720}},
    };
    EXPECT_EQ(load_presets("fr"), fr);
    EXPECT_EQ(load_presets("en"), en);
    EXPECT_EQ(load_presets("de"), en);
    EXPECT_FALSE(read_presets("en").unreadable);
    // Reading alone must not create the settings folder.
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

// Covers two failures at different stages: a folder that cannot be created, and a name that cannot
// be turned into JSON. Both must surface as std::runtime_error.
TEST_F(PresetsFile, AFailedWriteReportsItAndLeavesTheOldFilesWhole) {
    write_file(folder_, "a file where the folder should be");
    try {
        save_presets({{"Social square", {1080, 1080}}});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        // The message has to name the path, so that whoever reads it can tell which place failed.
        EXPECT_NE(std::string(e.what()).find(folder_.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(folder_), "a file where the folder should be");
    EXPECT_EQ(listing(tmp_.path()), "Tolvane\n");

    // Removes the regular file standing in the folder's place, so that the next save can create
    // the folder.
    std::filesystem::remove(folder_);
    save_presets({{"kept", {1, 2}}});
    const std::string previous = read_file(PRESETS_PATH());
    // The byte FF never occurs in UTF-8, so this name has no JSON form. The earlier file must
    // survive byte for byte, with no half-written one beside it.
    EXPECT_THROW(save_presets({{"bad \xFF name", {3, 4}}}), std::runtime_error);
    EXPECT_EQ(read_file(PRESETS_PATH()), previous);
    EXPECT_EQ(listing(folder_), "presets.json\n");
}

// Joins the two display functions: one gives the names in order, the other formats a name with its
// size. The result of find is dereferenced unchecked because the names come from the same presets.
std::vector<std::string> labels_in_display_order(const Presets& presets) {
    std::vector<std::string> labels;
    for (const auto& name : preset_display_order(presets)) {
        labels.push_back(preset_label(name, *presets.find(name)));
    }
    return labels;
}

// Display order is separate from stored order: the English set is stored with "Social square"
// first but listed with "Facebook cover" first. A label has two spaces before the bracket and a
// multiplication sign, not the letter x.
TEST(PresetDisplay, ListsTheBuiltInSetsByLowerCaseName) {
    const struct {
        const char* lang;
        std::vector<std::string> labels;
    } cases[] = {
        {"en",
         {"Facebook cover  (820\u00D7312 px)", "Social square  (1080\u00D71080 px)",
          "Story / Reel  (1080\u00D71920 px)", "YouTube thumbnail  (1280\u00D7720 px)"}},
        {"fr",
         {"Bannière Facebook  (820\u00D7312 px)", "Carré réseaux sociaux  (1080\u00D71080 px)",
          "Miniature YouTube  (1280\u00D7720 px)", "Story / Reel  (1080\u00D71920 px)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labels_in_display_order(DEFAULT_PRESETS.at(c.lang)), c.labels) << c.lang;
    }
}

// Names are compared in lower case and ties keep their stored order: beta, Alpha, alpha, ALPHA,
// Beta gives the three alphas as they stood, then beta, Beta. Letters follow their code points,
// not a language's alphabet, so "Zèbre" comes before "Ébène". Sizes play no part and are left
// empty.
TEST(PresetDisplay, NamesEqualInLowerCaseKeepTheirOrder) {
    const struct {
        Presets presets;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"beta", {}}, {"Alpha", {}}, {"alpha", {}}, {"ALPHA", {}}, {"Beta", {}}},
         {"Alpha", "alpha", "ALPHA", "beta", "Beta"}},
        {{{"alpha", {}}, {"Alpha", {}}}, {"alpha", "Alpha"}},
        // Accented capitals sort with their small letters, after every ASCII letter.
        {{{"écran", {}}, {"Zèbre", {}}, {"Écran", {}}, {"eau", {}}, {"Ébène", {}}},
         {"eau", "Zèbre", "Ébène", "écran", "Écran"}},
        {{{"Ωmega", {}}, {"ωmega", {}}, {"Яблоко", {}}, {"яблоко", {}}, {"Ÿ", {}}},
         {"Ÿ", "Ωmega", "ωmega", "Яблоко", "яблоко"}},
        // Capitals outside the first Latin, Greek and Cyrillic blocks lower too: Romanian,
        // Vietnamese, extended Cyrillic, Armenian, Georgian Mtavruli.
        {{{"șa", {}}, {"Șa", {}}, {"Ța", {}}, {"ța", {}}, {"sb", {}}},
         {"sb", "șa", "Șa", "Ța", "ța"}},
        {{{"ặ", {}}, {"Ặ", {}}, {"ӂ", {}}, {"Ӂ", {}}, {"ա", {}}, {"Ա", {}}, {"ა", {}}, {"Ა", {}}},
         {"ӂ", "Ӂ", "ա", "Ա", "ა", "Ა", "ặ", "Ặ"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preset_display_order(c.presets), c.expected);
    }
}

}  // namespace
}  // namespace tolvane
