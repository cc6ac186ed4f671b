#include "../core/fixtures.h"
#include "../core/run_recorder.h"
#include "core/batch_run.h"
#include "core/byte_sizes.h"
#include "core/failure.h"
#include "core/job_settings.h"
#include "core/run/memory_estimate.h"
#include "core/writing/output_target.h"
#include "texts/summary.h"
#include "texts/texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <system_error>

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
        gradient(20, 10).pngsave((src / "fine.png").string().c_str());
        write_file(src / "notes.png", "just some words");
        gradient(300, 200).pngsave((src / "big.png").string().c_str());
        write_cut_jpeg(src / "cut.jpg");
        // Permissions do not bind root, for whom a locked folder opens anyway, nor on Windows,
        // where a folder's access is its access list's and not its permission bits.
        fs::create_directory(src / "locked");
        gradient(20, 10).pngsave((src / "locked" / "inside.png").string().c_str());
        fs::permissions(src / "locked", fs::perms::none);
        std::error_code opens;
        fs::directory_iterator(src / "locked", opens);
        locked = static_cast<bool>(opens);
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

// A PNG of the tests' ramps, cut to its first half, or whole but with bytes of its pixel data
// zeroed, which its decoder meets only while the output is encoded.
void write_cut_png(const fs::path& path, bool damaged_inside) {
    VipsBlob* blob = gradient(64, 48).pngsave_buffer();
    size_t size = 0;
    const char* data = static_cast<const char*>(vips_blob_get(blob, &size));
    std::string png(data, size);
    vips_area_unref(VIPS_AREA(blob));
    if (!damaged_inside) {
        write_file(path, png.substr(0, png.size() / 2));
        return;
    }
    const size_t pixels = png.find("IDAT") + 4;
    png.replace(pixels + 40, 40, 40, '\0');
    write_file(path, png);
}

// Every write of an output fails as on a full disk while this lives: the bytes go to /dev/full.
struct FullDisk {
    FullDisk() { _divert_output_writes("/dev/full"); }
    ~FullDisk() { _divert_output_writes(""); }
};

// How a row of the stage table meets its fault.
enum class Path {
    run,           // converted as a run converts it
    full_disk,     // the same, every write of the output failing as on a full disk
    size_search,   // the same, with a largest file size: encoded into memory, then written
    encoder_only,  // its picture handed to JPEG's encoder alone, past the run's own size checks
};

// What a row's conversion fails with.
Failure failure_by(Path path, const std::string& folder, const std::string& dst,
                   const std::string& name) {
    JobSettings settings;
    settings.set_mode("none");
    settings.set_out_format("jpg");
    if (path == Path::size_search)
        settings.set_max_file_size("100k");
    std::optional<FullDisk> full;
    if (path == Path::full_disk || path == Path::size_search)
        full.emplace();
    try {
        if (path != Path::encoder_only) {
            _process_one(settings, folder, dst, name);
        } else {
            clear_vips_errors();
            Rendering rendering(settings, folder, name);
            rendering.compute(
                [&] { vips_area_unref(VIPS_AREA(rendering.picture().image.jpegsave_buffer())); });
        }
    } catch (const std::exception& e) {
        return conversion_failure(e);
    }
    ADD_FAILURE() << name << " converted";
    return {};
}

// The lead of a library's failure says the stage where it was raised: libvips decodes while the
// output is encoded, and the decoder and the encoder of JPEG share one name ("VipsJpeg"), so only
// where the failure happened can tell them apart.
TEST(FailureTexts, ALibraryFailureLeadsWithTheStageWhereItHappened) {
    const LanguageGuard guard;
    TempDir src, dst;
    write_cut_png(src / "cut.png", false);
    write_cut_png(src / "damaged.png", true);
    write_cut_jpeg(src / "cut.jpg");
    // Wider than JPEG's encoder takes; a tiny file all the same.
    gradient(65501, 2).pngsave((src / "wide.png").string().c_str());
    gradient(40, 30).pngsave((src / "fine.png").string().c_str());
    const struct {
        const char* name;
        Path path;
        const char* english;
        const char* french;
        // The library's or the system's words after the lead, the same in every language; null
        // for a failure worded by our own kind.
        const char* words;
    } cases[] = {
        {"cut.png", Path::run, "cannot decode: ", "décodage impossible : ", nullptr},
        {"damaged.png", Path::run, "cannot decode: ", "décodage impossible : ", "vipspng: "},
        {"cut.jpg", Path::run, "cannot decode: ", "décodage impossible : ", "VipsJpeg: "},
        {"cut.jpg", Path::encoder_only, "cannot decode: ", "décodage impossible : ", "VipsJpeg: "},
        {"wide.png", Path::encoder_only, "cannot encode: ", "encodage impossible : ",
         "VipsJpeg: Maximum supported image dimension is 65500 pixels"},
        {"fine.png", Path::full_disk, "cannot write: ", "écriture impossible : ", ""},
        {"fine.png", Path::size_search, "cannot write: ", "écriture impossible : ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " by path " + std::to_string(int(c.path)));
        // A full disk is made of the device that is always full, which only POSIX systems have.
        const bool needs_full_disk = c.path == Path::full_disk || c.path == Path::size_search;
        if (needs_full_disk && !fs::exists("/dev/full"))
            continue;
        const Failure failure = failure_by(c.path, src.str(), dst.str(), c.name);
        EXPECT_EQ(listing(dst.path()), "");
        const FailedEntry entry{c.name, failure};
        set_lang("en");
        const std::string english = error_lines(std::vector{entry}).at(0);
        set_lang("fr");
        const std::string french = error_lines(std::vector{entry}).at(0);
        const std::string lead = std::string(c.name) + " : " + c.english;
        ASSERT_EQ(english.rfind(lead, 0), 0u) << english;
        EXPECT_EQ(french.rfind(std::string(c.name) + " : " + c.french, 0), 0u) << french;
        if (!c.words)
            continue;
        const std::string words = english.substr(lead.size());
        EXPECT_EQ(words.rfind(c.words, 0), 0u) << english;
        EXPECT_EQ(french, std::string(c.name) + " : " + c.french + words);
        if (needs_full_disk) {
            EXPECT_EQ(words, (dst / "fine.jpg").string() + ": No space left on device");
        }
    }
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
