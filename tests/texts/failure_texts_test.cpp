#include "../core/fixtures.h"
#include "../core/run_recorder.h"
#include "core/batch_run.h"
#include "core/failure.h"
#include "core/job_settings.h"
#include "core/run/memory_estimate.h"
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

// Sizes travel as counts of bytes and read in each language's units, the English ones exactly as
// the core writes them into its own lines.
TEST(FailureTexts, SizesReadInTheUnitsOfEachLanguage) {
    const LanguageGuard guard;
    const std::string units[3] = {"B", "KB", "MB"};
    for (const uint64_t bytes :
         {uint64_t(0), uint64_t(999), uint64_t(1000), uint64_t(412'345), uint64_t(999'899),
          uint64_t(999'950), uint64_t(1'234'567), uint64_t(4'000'000'000)}) {
        set_lang("en");
        EXPECT_EQ(size_text(bytes), decimal_size_text(bytes, units, ".")) << bytes;
    }
    const std::string binary_units[2] = {"MiB", "GiB"};
    for (const uint64_t bytes :
         {uint64_t(0), uint64_t(1), uint64_t(1) << 20, (uint64_t(1) << 20) + 1,
          (uint64_t(1) << 30) - 1, uint64_t(1) << 30, uint64_t(1.05 * double(1 << 30)),
          uint64_t(1) << 60}) {
        set_lang("en");
        EXPECT_EQ(memory_size_text(bytes), binary_size_text(bytes, binary_units, ".")) << bytes;
    }
    const struct {
        Failure failure;
        const char* english;
        const char* french;
    } cases[] = {
        {{FailureKind::max_size_unreachable,
          {{"limit", "300000"}, {"size", "412345"}, {"quality", "10"}}},
         "a.jpg : cannot reach 300 KB: 412.4 KB at quality 10",
         "a.jpg : impossible d'atteindre 300 Ko : 412,4 Ko en qualité 10"},
        {{FailureKind::metadata_too_large,
          {{"kind", "XMP"}, {"size", "1500000"}, {"limit", "1048576"}}},
         "a.jpg : cannot keep the metadata: its XMP takes 1.5 MB, more than 1.05 MB",
         "a.jpg : impossible de garder les métadonnées : leur partie XMP occupe 1,5 Mo, plus que "
         "1,05 Mo"},
        // Memory is counted in powers of two, and named so.
        {over_budget(600 << 20, 512 << 20),
         "a.jpg : needs about 600 MiB of memory; the limit is 512 MiB",
         "a.jpg : il faudrait environ 600 Mio de mémoire ; la limite est de 512 Mio"},
        {over_budget(uint64_t(2.1 * double(1 << 30)), uint64_t(1) << 30),
         "a.jpg : needs about 2.1 GiB of memory; the limit is 1.0 GiB",
         "a.jpg : il faudrait environ 2,1 Gio de mémoire ; la limite est de 1,0 Gio"},
    };
    for (const auto& c : cases) {
        const FailedEntry entry{"a.jpg", c.failure};
        set_lang("en");
        EXPECT_EQ(error_lines(std::vector{entry}).at(0), c.english);
        EXPECT_EQ("a.jpg : " + english_text(c.failure), c.english);
        set_lang("fr");
        EXPECT_EQ(error_lines(std::vector{entry}).at(0), c.french);
    }
}

// What the settings refuse, the failures of the metadata step and of folders found replaced by
// links are kinds of their own too, told in French.
TEST(FailureTexts, SettingsMetadataAndLinkFailuresReadInFrench) {
    const LanguageGuard guard;
    set_lang("fr");
    const auto french = [](const std::exception& e) {
        const Failure failure = failure_of(e);
        EXPECT_NE(failure.kind, FailureKind::message) << e.what();
        return error_line("a.png", failure_key(failure.kind), failure.values);
    };
    try {
        parse_number("12abc");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(french(e), "a.png : nombre attendu au lieu de « 12abc »");
    }
    try {
        _hex_to_rgb("#12zz00");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(french(e), "a.png : couleur invalide « #12zz00 » (attendu : #RRVVBB)");
    }
    EXPECT_EQ(french(FailureError(FailureKind::too_many_xmp_properties, {{"limit", "4096"}})),
              "a.png : impossible de garder les métadonnées : elles comptent plus de 4096 "
              "propriétés XMP");
    EXPECT_EQ(french(FailureError(FailureKind::way_became_link)),
              "a.png : un dossier sur son chemin a été remplacé par un lien");
}

}  // namespace
}  // namespace tolvane::testing
