#include "batch/batch_options.h"
#include "core/run/vips_runtime.h"
#include "texts/texts.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cctype>
#include <map>
#include <stdexcept>

namespace tolvane {
namespace {

// Mixes the accepted spellings in one call: a value as the next argument, a value joined with "=",
// and a size written with a capital X. Options and both folders must all land in their places
// together.
TEST(BatchOptions, MirrorTheJobSettings) {
    JobSettings s;
    const BatchOptions o = parse_batch_options({"--mode",
                                                "pad",
                                                "--percent=20",
                                                "--max",
                                                "800x600",
                                                "--exact",
                                                "1080X1920",
                                                "--format",
                                                "webp",
                                                "--quality",
                                                "70",
                                                "--background",
                                                "#112233",
                                                "--suffix",
                                                " _web",
                                                "--overwrite",
                                                "--jobs",
                                                "3",
                                                "--threads",
                                                "2",
                                                "--memory-limit",
                                                "1024",
                                                "--max-pixels",
                                                "4000000000",
                                                "--metadata",
                                                "keep-no-location",
                                                "--recursive",
                                                "in",
                                                "out"},
                                               s);
    EXPECT_EQ(o.src, "in");
    EXPECT_EQ(o.dst, "out");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.threads, 2);
    // The option counts in units of 2^20 bytes and the field holds bytes, so 1024 becomes
    // 1,073,741,824.
    EXPECT_EQ(o.memory_limit, uint64_t(1024) << 20);
    // Above 2,147,483,647, the largest signed 32-bit number, so reading the value through an int
    // would show here.
    EXPECT_EQ(o.max_pixels, 4000000000u);
    EXPECT_EQ(s.mode(), "pad");
    // The mode is "pad", yet the percentage and the maximum size are stored too: settings that
    // belong to other modes are kept, not refused.
    EXPECT_EQ(s.percent(), 20);
    EXPECT_EQ(s.max_width(), 800);
    EXPECT_EQ(s.max_height(), 600);
    EXPECT_EQ(s.exact_width(), 1080);
    EXPECT_EQ(s.exact_height(), 1920);
    EXPECT_EQ(s.out_format(), "webp");
    EXPECT_EQ(s.quality(), 70);
    EXPECT_EQ(s.bg_color(), "#112233");
    // The leading space is part of the suffix and must survive parsing.
    EXPECT_EQ(s.suffix(), " _web");
    EXPECT_TRUE(s.overwrite());
    EXPECT_EQ(s.metadata(), "keep-no-location");
    EXPECT_TRUE(s.recursive());
}

TEST(BatchOptions, FillTakesEveryAnchorByItsNameAndTheHelpListsThem) {
    const std::string saved = current_lang();
    // The name as a word of its own: "north" within "north-east" does not count.
    const auto lists = [](const std::string& help, std::string_view name) {
        for (size_t at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
            const char after = at + name.size() < help.size() ? help[at + name.size()] : ' ';
            if (help[at - 1] == ' ' && after != '-' &&
                !std::isalpha(static_cast<unsigned char>(after)))
                return true;
        }
        return false;
    };
    for (const std::string_view name : fill_anchor_names()) {
        JobSettings s;
        parse_batch_options(
            {"--mode", "fill", "--exact", "300x200", "--anchor", std::string(name), "a"}, s);
        EXPECT_EQ(s.mode(), "fill");
        EXPECT_EQ(s.anchor(), name);
        for (const char* lang : {"en", "fr"}) {
            set_lang(lang);
            EXPECT_TRUE(lists(batch_usage(), name)) << lang << " " << name;
        }
    }
    JobSettings s;
    parse_batch_options({"--mode", "fill", "a"}, s);
    EXPECT_EQ(s.anchor(), "centre");
    set_lang("en");
    for (const char* bad : {"center", "middle", "North", "north east", ""}) {
        JobSettings t;
        try {
            parse_batch_options({"--anchor", bad, "a"}, t);
            ADD_FAILURE() << bad << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), "unknown value \"" + std::string(bad) + "\" for --anchor");
        }
    }
    set_lang(saved);
}

TEST(BatchOptions, MaxFileSizeTakesBytesThousandsAndMillions) {
    // A leading "=" marks the joined spelling: "=2k" is passed as "--max-file-size=2k", the others
    // as two arguments. The units are decimal, so 1.5M is 1,500,000 bytes.
    const std::pair<const char*, uint64_t> cases[] = {
        {"150000", 150'000}, {"300k", 300'000}, {"1.5M", 1'500'000}, {"=2k", 2'000}};
    for (const auto& [text, bytes] : cases) {
        JobSettings s;
        const std::string value = text;
        if (value.front() == '=')
            parse_batch_options({"--max-file-size" + value, "in"}, s);
        else
            parse_batch_options({"--max-file-size", value, "in"}, s);
        EXPECT_TRUE(s.has_max_file_size()) << text;
        EXPECT_EQ(s.max_file_size(), bytes) << text;
    }
    // Without the option there is no limit at all, which has_max_file_size tells apart from a
    // limit of some value.
    JobSettings off;
    parse_batch_options({"in"}, off);
    EXPECT_FALSE(off.has_max_file_size());
}

// Where the shell leaves patterns to the program, each folder operand is replaced by the names it
// stands for before the operands are counted; an option's value never is, even one that looks
// like a pattern or a folder.
TEST(BatchOptions, AlsoAddsExtraOutputsInOrderAndRefusesThemAtOnce) {
    JobSettings s;
    parse_batch_options({"--also", "fit:400x400:webp:_thumb", "--also=percent:25:keep:_q", "in"},
                        s);
    EXPECT_EQ(s.extra_outputs(),
              (std::vector<std::string>{"fit:400x400:webp:_thumb", "percent:25:keep:_q"}));
    JobSettings off;
    parse_batch_options({"in"}, off);
    EXPECT_TRUE(off.extra_outputs().empty());
    const std::vector<std::vector<std::string>> refused = {
        {"--also", "fit:400:webp:_t", "in"},
        {"--also", "fit:4x4:bmpx:_t", "in"},
        {"--also", "fit:4x4:png:a/b", "in"},
        {"--also", "fit:4x4:png:_t", "--suffix", "_T", "in"},
        {"--also", "fit:4x4:png:_t", "--also", "pad:4x4:jpg:_t", "in"},
        {"--also", "fit:4x4:png:", "in"},
        {"--also", "fit:1x1:png:_1", "--also", "fit:1x1:png:_2", "--also", "fit:1x1:png:_3",
         "--also", "fit:1x1:png:_4", "--also", "fit:1x1:png:_5", "in"},
        {"in", "--also"},
    };
    for (const auto& args : refused) {
        JobSettings bad;
        SCOPED_TRACE(args[1]);
        try {
            parse_batch_options(args, bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("--also"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(BatchOptions, NeverLargerAndTheResolutionAreOptIn) {
    JobSettings off;
    parse_batch_options({"in"}, off);
    EXPECT_FALSE(off.never_larger());
    EXPECT_FALSE(off.has_dpi());
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"--dpi", "300", "in"}, 300},     {{"--dpi=72", "in"}, 72},      {{"--dpi", "1", "in"}, 1},
        {{"--dpi", "10000", "in"}, 10000}, {{"--dpi", "96.7", "in"}, 96},
    };
    for (const auto& [args, dpi] : cases) {
        JobSettings s;
        parse_batch_options(args, s);
        EXPECT_TRUE(s.has_dpi()) << args[0];
        EXPECT_EQ(s.dpi(), dpi) << args[0];
    }
    JobSettings on;
    parse_batch_options({"--never-larger", "in"}, on);
    EXPECT_TRUE(on.never_larger());
    EXPECT_FALSE(on.has_dpi());
}

TEST(BatchOptions, OnlyTheFolderOperandsGoThroughTheirNames) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> asked;  // what went through operand_names, in order
        const char* src;
        const char* dst;
    } cases[] = {
        {{"--suffix", "*_x", "Pho*", "out"}, {"Pho*", "out"}, "Photos", "out"},
        {{"--suffix=*_x", "--max", "8x6", "Pho*"}, {"Pho*"}, "Photos", ""},
        {{"in", "--background", "#000000", "Res*"}, {"in", "Res*"}, "in", "Resized"},
        {{"--", "-Pho*", "--suffix"}, {"-Pho*", "--suffix"}, "-Photos", "--suffix"},
        {{"none*", "out"}, {"none*", "out"}, "none*", "out"},
    };
    const std::map<std::string, std::string> matches = {
        {"Pho*", "Photos"}, {"Res*", "Resized"}, {"-Pho*", "-Photos"}, {"*_x", "wrong"}};
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const OperandNames names = [&](const std::string& operand) -> std::vector<std::string> {
            asked.push_back(operand);
            const auto found = matches.find(operand);
            return {found == matches.end() ? operand : found->second};
        };
        JobSettings s;
        const BatchOptions o = parse_batch_options(c.args, s, names);
        EXPECT_EQ(asked, c.asked) << c.args.front();
        EXPECT_EQ(o.src, c.src) << c.args.front();
        EXPECT_EQ(o.dst, c.dst) << c.args.front();
        EXPECT_EQ(s.suffix(), c.args.front().rfind("--suffix", 0) == 0 ? "*_x" : "")
            << c.args.front();
    }
}

TEST(BatchOptions, AnOperandStandingForSeveralNamesCountsAsThemAll) {
    const OperandNames names = [](const std::string& operand) -> std::vector<std::string> {
        if (operand == "*.jpg")
            return {"a.jpg", "b.jpg", "c.jpg"};
        if (operand == "One*")
            return {"One folder"};
        return {operand};
    };
    JobSettings s;
    EXPECT_THROW(parse_batch_options({"*.jpg"}, s, names), std::invalid_argument);
    EXPECT_THROW(parse_batch_options({"One*", "*.jpg"}, s, names), std::invalid_argument);
    const BatchOptions o = parse_batch_options({"One*", "out"}, s, names);
    EXPECT_EQ(o.src, "One folder");
    EXPECT_EQ(o.dst, "out");
    // Without names to go through, every operand stands for itself.
    EXPECT_EQ(parse_batch_options({"*.jpg"}, s).src, "*.jpg");
}

TEST(BatchOptions, DefaultsAndHelp) {
    JobSettings s;
    const BatchOptions o = parse_batch_options({"photos"}, s);
    EXPECT_EQ(o.src, "photos");
    // An empty destination means that none was given; the parser doesn't fill in a default folder.
    EXPECT_EQ(o.dst, "");
    EXPECT_EQ(s.mode(), "percent");
    EXPECT_EQ(s.metadata(), "strip");
    EXPECT_FALSE(s.recursive());
    EXPECT_EQ(o.memory_limit, 0u);  // the run's own defaults
    EXPECT_EQ(o.max_pixels, 0u);
    // No source is needed with --help or --version, although an empty argument list is refused.
    EXPECT_TRUE(parse_batch_options({"--help"}, s).help);
    EXPECT_TRUE(parse_batch_options({"--version"}, s).version);
    // After "--" an argument is taken as a path even if it starts with dashes, which is how a
    // folder with such a name can be given.
    EXPECT_EQ(parse_batch_options({"--", "--odd-name"}, s).src, "--odd-name");
}

TEST(BatchOptions, RefusesBadUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a", "b", "c"},
        {"--mode", "stretch", "a"},
        {"--format", "tiff", "a"},
        {"--max", "800", "a"},
        {"--exact", "axb", "a"},
        {"--percent", "abc", "a"},
        {"--percent", "0", "a"},
        {"--percent", "-1", "a"},
        {"--max", "0x0", "a"},
        {"--max", "1920x-1", "a"},
        {"--exact", "0x1080", "a"},
        {"--quality", "5", "a"},
        {"--background", "white", "a"},
        {"--background", "#12345", "a"},
        {"--suffix"},
        {"--suffix", "/x", "a"},
        {"--suffix", "x/", "a"},
        {"--suffix", "a\\b", "a"},
        {"--suffix", ".", "a"},
        {"--suffix=..", "a"},
        {"--suffix", " .. ", "a"},
        {"--frobnicate", "a"},
        {"--jobs", "0", "a"},
        {"--jobs", "257", "a"},
        {"--jobs", "50000", "a"},
        {"--threads", "50000", "a"},
        {"--threads", "-1", "a"},
        {"--memory-limit", "0", "a"},
        {"--memory-limit", "1.5", "a"},
        {"--memory-limit", "99999999999999999999", "a"},
        {"--max-pixels", "-5", "a"},
        {"--max-pixels", "1e9", "a"},
        {"--metadata", "all", "a"},
        {"--max-file-size", "0", "a"},
        {"--max-file-size", "-5", "a"},
        {"--max-file-size", "12q", "a"},
        {"--max-file-size", "1e99", "a"},
        {"--max-file-size", "1.5G", "a"},
        {"--max-file-size"},
        {"--dpi", "0", "a"},
        {"--dpi", "10001", "a"},
        {"--dpi", "-72", "a"},
        {"--dpi", "high", "a"},
        {"--dpi", "", "a"},
        {"--dpi"},
        {"--preset"},
        {"--report", "", "a"},
        {"--report"},
        {"--report", "r.json", "--estimate", "a"},
    };
    for (const auto& args : cases) {
        JobSettings s;
        EXPECT_THROW(parse_batch_options(args, s), std::invalid_argument)
            << (args.empty() ? "(none)" : args.front());
    }
    JobSettings s;
    EXPECT_EQ(parse_batch_options({"--jobs", "256", "--threads", "256", "a"}, s).jobs, 256);
    // Dots within a suffix are only dots.
    for (const std::string suffix : {"..x", "._web.", "-1.0"}) {
        JobSettings t;
        parse_batch_options({"--suffix", suffix, "a"}, t);
        EXPECT_EQ(t.suffix(), suffix);
    }
}

// A preset gives the exact size and the "pad" mode; --exact and --mode on the same command line win
// over it, before or after it.
TEST(BatchOptions, APresetGivesWhatTheCommandLineDoesNotSay) {
    const Presets presets = {{"Banner", {820, 312}}, {"banner", {100, 50}}};
    const struct {
        std::vector<std::string> args;
        std::string mode;
        int width, height;
    } cases[] = {
        {{"--preset", "Banner", "a"}, "pad", 820, 312},
        {{"--preset=banner", "a"}, "pad", 100, 50},  // case matters, as in the window
        {{"--mode", "fit", "--preset", "Banner", "a"}, "fit", 820, 312},
        {{"--preset", "Banner", "--mode", "percent", "a"}, "percent", 820, 312},
        {{"--exact", "64x32", "--preset", "Banner", "a"}, "pad", 64, 32},
        {{"--preset", "Banner", "--exact", "64x32", "--mode", "none", "a"}, "none", 64, 32},
        {{"--mode", "fit", "a"}, "fit", 1080, 1080},  // no preset: nothing changes
    };
    for (const auto& c : cases) {
        JobSettings s;
        const BatchOptions o = parse_batch_options(c.args, s);
        apply_preset(o, presets, s);
        EXPECT_EQ(s.mode(), c.mode) << c.args.front();
        EXPECT_EQ(s.exact_width(), c.width) << c.args.front();
        EXPECT_EQ(s.exact_height(), c.height) << c.args.front();
    }
}

TEST(BatchOptions, AnUnknownPresetOrOneTooSmallIsAUsageErrorNamingIt) {
    const std::string saved = current_lang();
    const Presets presets = {{"Banner", {820, 312}}, {"Flat", {820, 0}}};
    const struct {
        std::string name;
        std::string en, fr;
    } cases[] = {
        {"BANNER", "unknown preset \"BANNER\" for --preset",
         "préréglage « BANNER » inconnu pour --preset"},
        {"", "unknown preset \"\" for --preset", "préréglage «  » inconnu pour --preset"},
        {"Flat", "preset \"Flat\" has a side below 1 pixel (820x0)",
         "le préréglage « Flat » a un côté de moins d'un pixel (820x0)"},
    };
    for (const char* lang : {"en", "fr"}) {
        set_lang(lang);
        for (const auto& c : cases) {
            JobSettings s;
            const BatchOptions o = parse_batch_options({"--preset", c.name, "a"}, s);
            try {
                apply_preset(o, presets, s);
                ADD_FAILURE() << c.name;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), lang == std::string("en") ? c.en : c.fr);
            }
            EXPECT_EQ(s.mode(), "percent") << c.name;  // nothing applied
            EXPECT_EQ(s.exact_width(), 1080) << c.name;
        }
    }
    set_lang(saved);
}

TEST(BatchOptions, ThePresetListIsOneLinePerPresetInTheWindowsOrder) {
    const Presets presets = {
        {"Story / Reel", {1080, 1920}}, {"banner\tcut\nhere", {820, 312}}, {"Avatar", {64, 64}}};
    EXPECT_EQ(preset_list(presets),
              "64\t64\tAvatar\n"
              "820\t312\tbanner\\tcut\\nhere\n"
              "1080\t1920\tStory / Reel\n");
    EXPECT_EQ(preset_list({}), "");
    JobSettings s;
    const BatchOptions o = parse_batch_options({"--list-presets"}, s);
    EXPECT_TRUE(o.list_presets);  // no folder needed
    EXPECT_EQ(parse_batch_options({"--report=out/r.json", "a"}, s).report, "out/r.json");
}

// The command takes and lists JPEG XL only where libvips writes it.
TEST(BatchOptions, JpegXlOnlyWhereLibvipsWritesIt) {
    ensure_vips_started();
    if (vips_type_find("VipsOperation", "jxlsave_target") == 0)
        GTEST_SKIP() << "this libvips has no JPEG XL encoder to take away";
    JobSettings s;
    parse_batch_options({"--format", "jxl", "a"}, s);
    EXPECT_EQ(s.out_format(), "jxl");
    EXPECT_NE(batch_usage().find("|jxl|"), std::string::npos);
    vips_operation_block_set("VipsForeignSaveJxl", TRUE);
    JobSettings t;
    EXPECT_THROW(parse_batch_options({"--format", "jxl", "a"}, t), std::invalid_argument);
    EXPECT_EQ(batch_usage().find("jxl"), std::string::npos);
    vips_operation_block_set("VipsForeignSaveJxl", FALSE);
}

TEST(BatchOptions, UsageErrorsSpeakTheCurrentLanguage) {
    const std::string saved = current_lang();
    const struct {
        std::vector<std::string> args;
        const char* en;
        const char* fr;
    } cases[] = {
        {{"--frobnicate", "a"}, "unknown option --frobnicate", "option inconnue --frobnicate"},
        {{"--suffix"}, "--suffix needs a value", "--suffix attend une valeur"},
        {{"--suffix", "/x", "a"},
         "--suffix cannot hold \"/\" or \"\\\", nor be \".\" or \"..\", got \"/x\"",
         "--suffix ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. », reçu « /x »"},
        {{"--percent", "abc", "a"},
         "--percent expects a number, got \"abc\"",
         "--percent attend un nombre, reçu « abc »"},
        {{"--max", "800", "a"},
         "--max expects WIDTHxHEIGHT, got \"800\"",
         "--max attend LARGEURxHAUTEUR, reçu « 800 »"},
        {{"--quality", "5", "a"},
         "--quality must be between 10 and 100",
         "--quality doit être compris entre 10 et 100"},
        {{"--jobs=0", "a"}, "--jobs must be at least 1", "--jobs doit valoir au moins 1"},
        {{"--percent", "0", "a"},
         "--percent must be at least 1",
         "--percent doit valoir au moins 1"},
        {{"--max", "0x100", "a"},
         "--max expects a width and a height of at least 1, got \"0x100\"",
         "--max attend une largeur et une hauteur d'au moins 1, reçu « 0x100 »"},
        {{"--exact", "100x0", "a"},
         "--exact expects a width and a height of at least 1, got \"100x0\"",
         "--exact attend une largeur et une hauteur d'au moins 1, reçu « 100x0 »"},
        {{"--format", "tiff", "a"},
         "unknown value \"tiff\" for --format",
         "valeur « tiff » inconnue pour --format"},
        {{"--background", "#12345", "a"},
         "--background expects #RRGGBB, got \"#12345\"",
         "--background attend #RRVVBB, reçu « #12345 »"},
        {{}, "expected SRC [DST]", "attendu : SRC [DST]"},
        {{"--max-file-size", "12q", "a"},
         "--max-file-size expects a size in bytes, or with k or M (300k, 1.5M), got \"12q\"",
         "--max-file-size attend une taille en octets, ou suivie de k ou M (300k, 1.5M), reçu « "
         "12q »"},
        {{"--report", "r.json", "--estimate", "a"},
         "--report does not go with --estimate",
         "--report ne va pas avec --estimate"},
    };
    for (const char* lang : {"en", "fr"}) {
        set_lang(lang);
        for (const auto& c : cases) {
            JobSettings s;
            try {
                parse_batch_options(c.args, s);
                ADD_FAILURE() << c.en << ": accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(e.what(), std::string(lang == std::string("en") ? c.en : c.fr));
            }
        }
    }
    set_lang(saved);
}

// JPEG XL where libvips writes it, as Debian's does; the npm libvips has no such encoder.
TEST(BatchOptions, TheHelpListsTheExtensionsAndFormatsOfTheTable) {
    ensure_vips_started();
    const bool jpeg_xl = vips_type_find("VipsOperation", "jxlsave_target") != 0;
    const std::string usage = batch_usage();
    for (const std::string& line :
         {std::string("inside SRC (.png .jpg .jpeg .bmp .webp .tiff .gif) into DST"),
          std::string("  --format jpg|webp|png|avif|") + (jpeg_xl ? "jxl|" : "") +
              "keep\n"
              "                               output format (default jpg)\n",
          std::string("  --quality N                  JPEG, WebP") +
              (jpeg_xl ? ", AVIF and JPEG XL" : " and AVIF") + " quality, 10 to 100"}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line << "\n" << usage;
    }
}

}  // namespace
}  // namespace tolvane
