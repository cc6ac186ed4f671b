// The batch command as a user meets it: its usage and errors in the user's language.
#include "../core/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/utf8_paths.h"
#include "program_run.h"

namespace tolvane::testing {
namespace {

// What one run leaves behind. The two streams are kept apart so that a test can require one of
// them to be empty.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result run_batch(const std::string& locale, const std::vector<std::string>& args) {
    const TempDir files;
    const int status = run_program(
        {platform::path_from_utf8(TOLVANE_BATCH), args, files / "out", files / "err", locale});
    // Read back while `files` is still in scope, since the output lies in its folder.
    return {status, read_output(files / "out"), read_output(files / "err")};
}

// Whether the command can be run in this locale here: Windows takes the locale from the user's
// settings, so there the runs in another language than the user's are left out.
bool runs_in(const std::string& locale) {
    // "C" passes on every system, so a test that skips cases by this still checks its English
    // ones.
    return locale == "C" || locale_is_chosen_per_run();
}

TEST(BatchCommand, UsageAndOptionErrorsSpeakTheDetectedLanguage) {
    // Each case holds the start of the usage, the end of the help and three error messages for one
    // locale.
    const struct {
        const char* locale;
        const char* usage;
        const char* licence;
        const char* unknown_option;
        const char* no_folder;
        const char* bad_suffix;
    } cases[] = {
        {"fr_FR.UTF-8", "Usage : tolvane-batch [options] SRC [DST]\nConvertit chaque image",
         "(GPL-3.0-or-later), sans aucune garantie.\n",
         "tolvane-batch: option inconnue --frobnicate (voir --help)\n",
         "tolvane-batch: attendu : SRC [DST] (voir --help)\n",
         "tolvane-batch: --suffix ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. », "
         "reçu « /x » (voir --help)\n"},
        {"C", "Usage: tolvane-batch [options] SRC [DST]\nConverts every image",
         "(GPL-3.0-or-later), with no warranty.\n",
         "tolvane-batch: unknown option --frobnicate (see --help)\n",
         "tolvane-batch: expected SRC [DST] (see --help)\n",
         "tolvane-batch: --suffix cannot hold \"/\" or \"\\\", nor be \".\" or \"..\", got \"/x\" "
         "(see --help)\n"},
    };
    for (const auto& c : cases) {
        if (!runs_in(c.locale))
            continue;
        const Result help = run_batch(c.locale, {"--help"});
        EXPECT_EQ(help.status, 0);
        // Only the start is compared, so the list of options can grow without a change here.
        EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
        // The licence is the last thing said.
        ASSERT_GT(help.out.size(), std::strlen(c.licence));
        // Sizes are unsigned: the assertion above keeps this subtraction from wrapping round when
        // the help is shorter than the licence line.
        EXPECT_EQ(help.out.substr(help.out.size() - std::strlen(c.licence)), c.licence) << help.out;

        // One line that says what was wrong and where to look, not the whole help, and nothing
        // made: a suffix that leaves the folder is refused before the run starts.
        const TempDir src;
        // The source folder exists and holds a file with an image's name, so that in the third
        // command line the suffix is the only mistake.
        write_file(src / "a.png", "not looked at");
        const fs::path dst = src / "out";
        // One mistake per command line: an option that does not exist, a known option with no
        // folder after it, and a suffix with a slash in it.
        for (const auto& [args, error] :
             {std::pair{std::vector<std::string>{"--frobnicate", "x"}, c.unknown_option},
              std::pair{std::vector<std::string>{"--overwrite"}, c.no_folder},
              std::pair{std::vector<std::string>{"--suffix", "/x", src.str(), dst.string()},
                        c.bad_suffix}}) {
            const Result bad = run_batch(c.locale, args);
            EXPECT_EQ(bad.status, 2);
            EXPECT_EQ(bad.out, "");
            // Compared whole, so a second line or the help printed after the error would fail
            // here.
            EXPECT_EQ(bad.err, error);
        }
        EXPECT_FALSE(fs::exists(dst));
    }
}

// Scales and sizes start at 1: a 0 is a mistake of the command line, told before anything runs.
TEST(BatchCommand, SizesAndScalesBelowOneAreUsageErrors) {
    TempDir src, dst_root;
    gradient(40, 30).pngsave(platform::utf8_of(src / "a.png").c_str());
    const fs::path dst = dst_root / "out";
    // Covers a zero on either side, a negative number and a fraction below 1. The last case joins
    // the option to its value with "=" and asks for a mode other than fit: the size is checked all
    // the same.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--percent", "0"}, "--percent must be at least 1"},
        {{"--percent", "-5"}, "--percent must be at least 1"},
        {{"--percent", "0.5"}, "--percent must be at least 1"},
        {{"--mode", "fit", "--max", "0x0"},
         "--max expects a width and a height of at least 1, got \"0x0\""},
        {{"--mode", "fit", "--max", "0x100"},
         "--max expects a width and a height of at least 1, got \"0x100\""},
        {{"--mode", "fit", "--max", "100x0"},
         "--max expects a width and a height of at least 1, got \"100x0\""},
        {{"--mode", "pad", "--exact", "0x100"},
         "--exact expects a width and a height of at least 1, got \"0x100\""},
        {{"--mode", "pad", "--exact", "-1x100"},
         "--exact expects a width and a height of at least 1, got \"-1x100\""},
        {{"--max=100x0", "--mode", "percent"},
         "--max expects a width and a height of at least 1, got \"100x0\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The folders follow the options and are both usable, which leaves the size or scale as
        // the only thing to refuse.
        args.insert(args.end(), {src.str(), dst.string()});
        const Result r = run_batch("C", args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, std::string("tolvane-batch: ") + c.error + " (see --help)\n");
        // All the cases share this destination, so a run that made it would fail the cases after
        // it too.
        EXPECT_FALSE(fs::exists(dst)) << c.error;
    }
    // The smallest sizes are sizes.
    const Result smallest =
        run_batch("C", {"--mode", "fit", "--max", "1x1", src.str(), platform::utf8_of(dst)});
    EXPECT_EQ(smallest.status, 0) << smallest.out << smallest.err;
    // Fitting 40 by 30 into 1 by 1 works out to 1 by 0.75, so this run also covers a side that
    // falls below one pixel.
    EXPECT_EQ(load(dst / "a.jpg").width(), 1);
}

TEST(BatchCommand, AnEstimateWithNothingConvertedSaysSoAndFails) {
    TempDir src;
    for (const char* name : {"a.png", "b.jpg", "c.webp"})
        write_file(src / name, "damaged");
    // Three files of 7 bytes each make the 21 bytes. What was found in the source goes to standard
    // output even though the estimate then fails, and the reason goes to standard error.
    const struct {
        const char* locale;
        const char* out;
        const char* err;
    } cases[] = {
        {"C", "source: 3 images, 21 bytes\n",
         "tolvane-batch: No estimate: no image of the sample could be converted.\n"},
        {"fr_FR.UTF-8", "source : 3 images, 21 octets\n",
         "tolvane-batch: Pas d'estimation : aucune image de l'échantillon n'a pu être "
         "convertie.\n"},
    };
    for (const auto& c : cases) {
        if (!runs_in(c.locale))
            continue;
        const Result r = run_batch(c.locale, {"--estimate", src.str()});
        EXPECT_EQ(r.status, 1) << c.locale;
        EXPECT_EQ(r.out, c.out) << c.locale;
        EXPECT_EQ(r.err, c.err) << c.locale;
    }
    // One image that converts is an estimate again.
    gradient(40, 30).pngsave(platform::utf8_of(src / "d.png").c_str());
    // The three damaged files are still in the folder, yet the sample counts 1: only the image
    // that converted is in it.
    const Result r = run_batch("C", {"--estimate", src.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(sample of 1)\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(src / "d.png"));
    // No destination was given, and the estimate must not leave an output folder inside the source
    // either.
    EXPECT_FALSE(fs::exists(src / "resized"));
}

TEST(BatchCommand, ADestinationThatCannotBeMadeIsOneLine) {
    TempDir src;
    gradient(40, 30).pngsave(platform::utf8_of(src / "a.png").c_str());
    // A plain file in the middle of the path stops the folder from being made even for root, whom
    // permissions would not stop.
    write_file(src / "file", "x");
    const std::string dst = (src / "file" / "out").string();
    const Result en = run_batch("C", {src.str(), dst});
    EXPECT_EQ(en.status, 2);
    EXPECT_EQ(en.out, "");
    // The message ends with the system's own reason, here in English because of the C locale.
    EXPECT_EQ(en.err,
              "tolvane-batch: The output folder cannot be created: " + dst + ": Not a directory\n");
    if (!runs_in("fr_FR.UTF-8"))
        return;
    const Result fr = run_batch("fr_FR.UTF-8", {src.str(), dst});
    EXPECT_EQ(fr.status, 2);
    // The French text is compared up to the path only, without the reason after it; the count of
    // line ends below then checks that the whole is still one line.
    EXPECT_EQ(
        fr.err.rfind("tolvane-batch: Impossible de créer le dossier de destination : " + dst + ": ",
                     0),
        0u)
        << fr.err;
    EXPECT_EQ(std::count(fr.err.begin(), fr.err.end(), '\n'), 1) << fr.err;
}

// Every way the command ends is in its help, in both languages.
TEST(BatchCommand, TheHelpListsEveryExitStatus) {
    TempDir good, damaged, empty, dst_root;
    gradient(40, 30).pngsave(platform::utf8_of(good / "a.png").c_str());
    write_file(damaged / "a.png", "damaged");
    write_file(good / "file", "x");
    // The estimates end with 1 and 0, and the unknown option and the impossible destination with
    // 2, as the tests above check one by one. The conversions write into separate folders, so that
    // none meets the output of another.
    const std::vector<std::string> runs[] = {
        {good.str(), (dst_root / "1").string()},
        {damaged.str(), (dst_root / "2").string()},
        {"--estimate", damaged.str()},
        {"--estimate", good.str()},
        {"--frobnicate", good.str()},
        {(good / "missing").string()},
        {empty.str()},
        {good.str(), (good / "file" / "out").string()},
    };
    // By the shell's convention these are 128 plus the signal's number: 1 for SIGHUP gives 129, 2
    // for SIGINT 130 and 15 for SIGTERM 143.
    std::set<int> statuses = {129, 130, 143};  // the signals, which the stop test sends
    for (const auto& args : runs)
        statuses.insert(run_batch("C", args).status);
    // Equality of the sets works both ways: it fails when a run ends with a new status and when no
    // run reaches 0, 1 or 2 any more. A new status has to be added here, and the loop below then
    // looks for it in the help.
    EXPECT_EQ(statuses, (std::set<int>{0, 1, 2, 129, 130, 143}));
    // Nothing is skipped by locale, since the numbers read the same in whichever language the help
    // comes out.
    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        const std::string help = run_batch(locale, {"--help"}).out;
        for (const int status : statuses) {
            // The line break and two spaces before the number and the space after it make the
            // match exact: the entry for 1 is not found in the lines of 129, 130 or 143.
            const std::string entry = "\n  " + std::to_string(status) + " ";
            EXPECT_NE(help.find(entry), std::string::npos) << locale << " " << status << "\n"
                                                           << help;
        }
    }
    const std::string help = run_batch("C", {"--help"}).out;
    // The second text holds the help's own line break and its indent of seven spaces, so wrapping
    // that paragraph differently means changing it here as well.
    for (const char* told : {"with --estimate, no image of the sample could be converted",
                             "a destination folder that\n       cannot be created"})
        EXPECT_NE(help.find(told), std::string::npos) << told << "\n" << help;
}

TEST(BatchCommand, VersionIsTheProjects) {
    // The version line is the same in every language, so both locales are run everywhere.
    for (const char* locale : {"fr_FR.UTF-8", "C"}) {
        // Before a missing folder is noticed, as --help is.
        const Result version = run_batch(locale, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("tolvane-batch ") + TOLVANE_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
}

}  // namespace
}  // namespace tolvane::testing
