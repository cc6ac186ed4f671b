#include "../core/fixtures.h"
#include "../core/run_recorder.h"
#include "core/batch_run.h"
#include "core/failure.h"
#include "texts/summary.h"
#include "texts/texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>

namespace tolvane::testing {
namespace {

std::set<std::string> placeholders_of(const std::string& text) {
    static const std::regex placeholder(R"(\{([a-z_]+)\})");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// The language of the process, set back however a test ends.
struct LanguageGuard {
    ~LanguageGuard() { set_lang("en"); }
};

TEST(FailureTexts, EveryKindHasBothLanguagesWithExactlyItsPlaceholders) {
    std::set<std::string> keys;
    for (const FailureKind kind : all_failure_kinds()) {
        const std::string key(failure_key(kind));
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(key).second) << "two kinds share the key";
        const std::string english(english_wording(kind));
        const std::set<std::string> wanted = placeholders_of(english);
        for (const char* lang : {"fr", "en"}) {
            const auto& table = TR.at(lang);
            const auto text = table.find(key);
            ASSERT_NE(text, table.end()) << lang;
            EXPECT_FALSE(text->second.empty()) << lang;
            EXPECT_EQ(placeholders_of(text->second), wanted) << lang << ": " << text->second;
        }
        // What a log or an older test reads is what the English window shows.
        EXPECT_EQ(TR.at("en").at(key), english);
    }
    // And no failure text is left over from a kind that went.
    for (const char* lang : {"fr", "en"}) {
        for (const auto& [key, text] : TR.at(lang)) {
            if (key.rfind("failure_", 0) == 0) {
                EXPECT_TRUE(keys.count(key)) << lang << ": " << key;
            }
        }
    }
}

TEST(FailureTexts, AFailuresMessageIsItsEnglishText) {
    const LanguageGuard guard;
    set_lang("en");
    for (const FailureKind kind : all_failure_kinds()) {
        FailureValues values;
        for (const std::string& name : placeholders_of(std::string(english_wording(kind))))
            values[name] = "<" + name + " {e}>";  // braces in a value are shown as they are
        const FailureError error(kind, values);
        EXPECT_EQ(error.what(), t(failure_key(kind), values)) << failure_key(kind);
        EXPECT_EQ(failure_of(error).kind, kind);
    }
}

TEST(FailureTexts, APlainMessageReadsAsItStandsInEveryLanguage) {
    const LanguageGuard guard;
    const std::runtime_error plain("file larger than {limit}: 3 MB");
    const Failure failure = failure_of(plain);
    EXPECT_EQ(failure.kind, FailureKind::message);
    for (const char* lang : {"fr", "en"}) {
        set_lang(lang);
        EXPECT_EQ(error_line("a.png", failure_key(failure.kind), failure.values),
                  "a.png : file larger than {limit}: 3 MB")
            << lang;
    }
}

// A folder with one image that converts and a few that fail each in its own way.
struct FailingFolder {
    TempDir src, dst;
    bool locked = false;

    FailingFolder() {
        gradient(20, 10).pngsave((src / "fine.png").c_str());
        write_file(src / "notes.png", "just some words");
        gradient(300, 200).pngsave((src / "big.png").c_str());
        write_cut_jpeg(src / "cut.jpg");
        // Permissions do not bind root, for whom a locked folder opens anyway.
        fs::create_directory(src / "locked");
        gradient(20, 10).pngsave((src / "locked" / "inside.png").c_str());
        fs::permissions(src / "locked", fs::perms::none);
        locked = geteuid() != 0;
    }
    ~FailingFolder() { fs::permissions(src / "locked", fs::perms::owner_all); }
};

// The lines of a run whose settings list subfolders and limit images to 50000 pixels.
const char* const FRENCH_LINES[] = {
    "big.png : image de 300×200 pixels ; la limite est de 50000 pixels",
    "locked : dossier illisible : Permission denied",
    "notes.png : ce n'est pas une image PNG, JPEG, BMP, WebP, TIFF ou GIF",
};

TEST(FailureTexts, ARunsFailuresReadInFrenchAndStayAsTheyWereInEnglish) {
    const LanguageGuard guard;
    const FailingFolder folder;
    JobSettings settings;
    settings.set_recursive(true);
    Recorder recorder;
    BatchRun run(settings, recorder.events());
    run.set_max_pixels(50000);
    ASSERT_EQ(run._start(folder.src.str(), folder.dst.str()).check, StartCheck::started);
    recorder.wait();
    const RunReport& report = recorder.report;
    EXPECT_EQ(report.ok, folder.locked ? 1 : 2);
    ASSERT_EQ(report.failures.size(), report.errors.size());

    // In English every line is the run's own, word for word.
    set_lang("en");
    EXPECT_EQ(error_lines(report.failures), report.errors);

    const auto lines_in = [&](const char* lang) {
        set_lang(lang);
        std::map<std::string, std::string> by_name;
        for (const std::string& line : error_lines(report.failures))
            by_name[line.substr(0, line.find(" : "))] = line;
        return by_name;
    };
    const auto english = lines_in("en");
    const auto french = lines_in("fr");
    for (const std::string line : FRENCH_LINES) {
        const std::string name = line.substr(0, line.find(" : "));
        if (name == "locked" && !folder.locked)
            continue;
        ASSERT_TRUE(french.count(name)) << name;
        EXPECT_EQ(french.at(name), line);
    }
    // libvips' own words stay as it wrote them, after a lead in the language.
    ASSERT_TRUE(french.count("cut.jpg"));
    const std::string library =
        english.at("cut.jpg").substr(std::strlen("cut.jpg : cannot decode: "));
    EXPECT_EQ(english.at("cut.jpg"), "cut.jpg : cannot decode: " + library);
    EXPECT_EQ(french.at("cut.jpg"), "cut.jpg : décodage impossible : " + library);
    EXPECT_NE(library.find("Vips"), std::string::npos) << library;
}

}  // namespace
}  // namespace tolvane::testing
