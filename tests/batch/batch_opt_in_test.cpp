// The command's opt-in options as a user types them: each run's outputs, their sizes and formats.
#include "batch_command.h"
#include "metadata_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_attributes.h"
#include "platform/file_io.h"
#include "platform/file_status.h"

namespace tolvane::testing {
namespace {

TEST(BatchOptIn, EachRunWritesWhatItsOptionsAsk) {
    // The source is 40 × 20. Fitting it in 20x20 halves it to 20 × 10, 25 percent gives 10 × 5,
    // and 150 percent gives 60 × 30, which --no-enlarge holds at 40 × 20. Pad and fill still give
    // the exact frame with --no-enlarge: 50 × 50 and 25 × 50.
    const struct {
        // Each list has to begin with --format and its value, because the loop reads the format
        // from options[1].
        std::vector<std::string> options;
        const char* output;
        int width, height;
    } cases[] = {
        {{"--format", "avif", "--mode", "fit", "--max", "20x20"}, "wide.avif", 20, 10},
        {{"--format", "jxl", "--quality", "60", "--mode", "percent", "--percent", "25"},
         "wide.jxl",
         10,
         5},
        {{"--format", "png", "--percent", "150"}, "wide.png", 60, 30},
        {{"--format", "png", "--percent", "150", "--no-enlarge"}, "wide.png", 40, 20},
        {{"--format", "png", "--mode", "pad", "--exact", "50x50", "--no-enlarge"},
         "wide.png",
         50,
         50},
        {{"--format", "png", "--mode", "fill", "--exact", "15x15"}, "wide.png", 15, 15},
        {{"--format", "png", "--mode=fill", "--exact", "30x7", "--anchor", "attention"},
         "wide.png",
         30,
         7},
        {{"--format", "png", "--mode", "fill", "--exact", "25x50", "--anchor=south-west",
          "--no-enlarge"},
         "wide.png",
         25,
         50},
    };
    for (const auto& c : cases) {
        // New folders for each case, since several write wide.png and a file left by one could
        // pass for the next one's output.
        TempDir src, dst;
        gradient(40, 20).pngsave(platform::utf8_of(src / "wide.png").c_str());
        std::vector<std::string> args = c.options;
        args.push_back(src.str());
        args.push_back(dst.str());
        const Result r = run_batch(args);
        if (!written_here(c.options[1])) {
            // Not offered where libvips cannot write it: a usage error, and nothing made.
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_NE(r.output.find("unknown value \"" + c.options[1] + "\" for --format"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(listing(dst.path()), "") << r.output;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.output;
        const vips::VImage out = load(dst / c.output);
        EXPECT_EQ(out.width(), c.width) << c.output;
        EXPECT_EQ(out.height(), c.height) << c.output;
    }
}

TEST(BatchOptIn, MaxFileSizeKeepsJpegsWithinItAndTheSummarySaysWhatItSkipped) {
    TempDir src, dst;
    // The seed is fixed so that the noise, and with it the file sizes, does not change from run to
    // run. Noise also compresses badly, which the check that the PNG stays above 4000 bytes needs.
    const vips::VImage busy =
        (gradient(120, 80) + vips::VImage::gaussnoise(
                                 120, 80, vips::VImage::option()->set("sigma", 20)->set("seed", 7)))
            .cast(VIPS_FORMAT_UCHAR);
    busy.jpegsave(platform::utf8_of(src / "photo.jpg").c_str(),
                  vips::VImage::option()->set("Q", 95));
    busy.pngsave(platform::utf8_of(src / "shot.png").c_str());
    const Result r = run_batch(
        {"--format", "keep", "--mode", "none", "--max-file-size", "4k", src.str(), dst.str()});
    ASSERT_EQ(r.status, 0) << r.output;
    // 4k is 4000 bytes here, not 4096.
    EXPECT_LE(fs::file_size(dst / "photo.jpg"), 4000u);
    EXPECT_GT(fs::file_size(dst / "shot.png"), 4000u);  // PNG ignores it
    EXPECT_NE(r.output.find("The maximum size does not apply to PNG.\n"), std::string::npos)
        << r.output;

    // Beyond reach: one failure line, nothing written, and the status of a failed file.
    TempDir out;
    // The headers and tables of such a JPEG alone outgrow 100 bytes, so no quality can reach the
    // limit.
    const Result tiny = run_batch(
        {"--format", "jpg", "--mode", "none", "--max-file-size", "100", src.str(), out.str()});
    EXPECT_EQ(tiny.status, 1) << tiny.output;
    EXPECT_NE(tiny.output.find("photo.jpg : cannot reach 100 B: "), std::string::npos)
        << tiny.output;
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_EQ(tiny.output.find("does not apply"), std::string::npos) << tiny.output;
}

// The source's dates are given with the platform layer, which the program's own copy of them
// uses too, and read back through it.
void write_with_dates(const fs::path& path, const std::string& bytes,
                      const platform::FileDates& dates) {
    // An ASSERT returns from this helper only: a failure marks the test as failed, but the caller
    // goes on.
    platform::OpenedByName opened = platform::open_to_write(path);
    ASSERT_EQ(opened.error, 0);
    ASSERT_EQ(platform::write_some(opened.file.native(), bytes.data(), bytes.size()).bytes,
              static_cast<std::int64_t>(bytes.size()));
    // The dates come after the bytes, because writing would set the modification time again.
    ASSERT_EQ(platform::set_file_dates(opened.file.native(), dates), 0);
    ASSERT_EQ(platform::close_file(opened.file), 0);
}

TEST(BatchOptIn, NeverLargerCopiesTheSourcesItMayAndCountsTheOthers) {
    TempDir src, dst;
    // Noise at quality 10 comes out larger at 95.
    const vips::VImage grey = vips::VImage::gaussnoise(
        120, 90, vips::VImage::option()->set("mean", 128.0)->set("sigma", 50.0));
    const vips::VImage noise =
        grey.bandjoin(grey.flip(VIPS_DIRECTION_HORIZONTAL))
            .bandjoin(grey.flip(VIPS_DIRECTION_VERTICAL))
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpeg"}) {
        noise.jpegsave(platform::utf8_of(src / name).c_str(),
                       vips::VImage::option()->set("Q", 10)->set("strip", true));
    }
    const std::vector<std::string> options = {"--mode", "none", "--quality", "95"};
    // c.jpeg becomes c.jpg and is not copied in any case. With --never-larger and the metadata
    // kept, a.jpg and b.jpg come out as copies of their sources and only c is counted as larger.
    // With the default for metadata none is copied and all three are counted; without
    // --never-larger nothing is counted.
    const struct {
        std::vector<std::string> extra;
        int copied;
        const char* counted;  // the summary's line, or nothing
    } cases[] = {
        {{"--never-larger", "--metadata", "keep"}, 2, "1 larger than the original"},
        {{"--never-larger"}, 0, "3 larger than the original"},
        {{"--metadata", "keep"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = options;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // The cases share dst, so from the second on the outputs already exist and have to be
        // replaced.
        args.insert(args.end(), {"--overwrite", src.str(), dst.str()});
        const Result r = run_batch(args);
        ASSERT_EQ(r.status, 0) << r.output;
        int copied = 0;
        // Each comparison adds 0 or 1. Equal bytes mean a copy, since encoding the noise again at
        // quality 95 gives a different, larger file.
        for (const char* name : {"a.jpg", "b.jpg"})
            copied += read_file(dst / name) == read_file(src / name);
        EXPECT_EQ(copied, c.copied) << r.output;
        EXPECT_GT(read_file(dst / "c.jpg").size(), read_file(src / "c.jpeg").size()) << r.output;
        if (c.counted)
            EXPECT_NE(r.output.find(c.counted), std::string::npos) << r.output;
        else
            EXPECT_EQ(r.output.find("larger"), std::string::npos) << r.output;
    }
}

TEST(BatchOptIn, KeepDatesCarriesTheSourcesTimes) {
    // Both values are run, since the round with false shows that the dates are not carried over
    // unless asked for.
    for (const bool keep : {false, true}) {
        TempDir src, dst;
        gradient(8, 8).pngsave(platform::utf8_of(src / "a.png").c_str());
        const platform::FileDates dates = {{1'000'000'000, 0}, {1'200'000'000, 0}};
        // read_file has returned the bytes before the helper opens the same file for writing, so
        // a.png is rewritten with its own content and gains only the dates.
        write_with_dates(src / "a.png", read_file(src / "a.png"), dates);
        std::vector<std::string> args = {"--format", "jpg", src.str(), dst.str()};
        if (keep)
            args.insert(args.begin(), "--keep-dates");
        const Result r = run_batch(args);
        ASSERT_EQ(r.status, 0) << r.output;
        std::error_code ec;
        // The times are read before the test opens the output, as reading its content could move
        // the access time.
        const auto st = platform::status_of(dst / "a.jpg", platform::Links::followed, ec);
        ASSERT_TRUE(st.has_value()) << ec.message();
        // Comparing with keep lets one line serve both rounds: the seconds must be equal with the
        // option and different without it.
        EXPECT_EQ(st->times.modified.seconds == dates.modified.seconds, keep);
        EXPECT_EQ(st->times.accessed.seconds == dates.accessed.seconds, keep);
    }
}

TEST(BatchOptIn, MetadataKeepsWhatTheChoiceSays) {
    const struct {
        std::vector<std::string> options;
        bool kept, located;
    } cases[] = {
        {{}, false, false},
        {{"--metadata", "strip"}, false, false},
        {{"--metadata", "keep"}, true, true},
        {{"--metadata", "keep-no-location"}, true, false},
    };
    for (const auto& c : cases) {
        const std::string what = c.options.empty() ? "(default)" : c.options.back();
        TempDir src, dst;
        write_photo_with_metadata(gradient(40, 20), (src / "photo.jpg").string());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--format", "jpg", "--percent", "50", src.str(), dst.str()});
        const Result r = run_batch(args);
        ASSERT_EQ(r.status, 0) << r.output;
        const MetadataSeen seen = metadata_in((dst / "photo.jpg").string());
        // The colour profile has to survive even --metadata strip.
        EXPECT_TRUE(seen.icc) << what;
        // Two checks are needed: with kept true this one demands all three kinds, and with kept
        // false the next demands that none is left. Either alone would let a partial result
        // through.
        EXPECT_EQ(seen.exif && seen.xmp && seen.iptc, c.kept) << what;
        EXPECT_EQ(seen.exif || seen.xmp || seen.iptc, c.kept) << what;
        EXPECT_EQ(seen.exif_gps || seen.xmp_location || seen.iptc_location, c.located) << what;
        // The source is 40 × 20, so at 50 percent the width of 10 below means that the picture was
        // turned upright. A kept orientation must then be 1, or viewers would turn it again.
        EXPECT_EQ(seen.orientation, c.kept ? 1 : 0) << what;
        EXPECT_EQ(load(dst / "photo.jpg").width(), 10) << what;
    }
}

std::string last_line(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // If the text is a single line, rfind gives npos, and npos + 1 wraps to 0, so the whole text
    // is returned. For "a\nb\n\n" the result is "b".
    return text.substr(text.rfind('\n') + 1);
}

// Only paths are gathered, in the order the iterator gives them, so comparing two results shows
// entries added, removed or renamed, but not changed contents.
std::string tree_of(const fs::path& folder) {
    std::string names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names += entry.path().string() + "\n";
    return names;
}

// With no more files than the sample takes, the estimate is what the run then writes, byte for
// byte; scripts read it from the last line, and nothing is written before the run.
TEST(BatchOptIn, EstimatePrintsWhatTheRunWillWriteAndWritesNothing) {
    TempDir src, out;
    fs::create_directories(src / "sub");
    gradient(300, 200).jpegsave(platform::utf8_of(src / "a.jpg").c_str());
    gradient(120, 240).pngsave(platform::utf8_of(src / "b.png").c_str());
    gradient(500, 100).pngsave(platform::utf8_of(src / "sub" / "c.png").c_str());
    // The path is only named here, not made, so that the estimate can be seen to leave it absent.
    const fs::path dst = out / "resized";
    const std::vector<std::string> options = {"--format", "webp",  "--mode",     "fit",
                                              "--max",    "90x90", "--recursive"};
    const std::string before = tree_of(src.path());
    std::vector<std::string> args = options;
    args.insert(args.begin(), "--estimate");
    args.push_back(src.str());
    args.push_back(dst.string());
    const Result english = run_batch(args);
    ASSERT_EQ(english.status, 0) << english.output;
    const std::string line = last_line(english.output);
    const std::string lead = "estimated output: ";
    const std::string tail = " bytes for 3 images (sample of 3)";
    ASSERT_EQ(line.rfind(lead, 0), 0u) << english.output;
    // Lead and tail must not overlap, and at least one character must stand between them;
    // otherwise the unsigned subtractions below could wrap.
    ASSERT_GT(line.size(), lead.size() + tail.size()) << english.output;
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << english.output;
    const std::string bytes = line.substr(lead.size(), line.size() - lead.size() - tail.size());
    EXPECT_EQ(bytes.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(dst));

    // In French, with the default destination, which is not made either (where a run's locale
    // can be chosen: Windows takes the user's own).
    args.pop_back();
    if (locale_is_chosen_per_run()) {
        const Result french = run_batch(args, false, "fr_FR.UTF-8");
        ASSERT_EQ(french.status, 0) << french.output;
        EXPECT_EQ(last_line(french.output),
                  "sortie estimée : " + bytes + " octets pour 3 images (échantillon de 3)");
    } else {
        ASSERT_EQ(run_batch(args).status, 0);
    }
    // Catches a default destination that the estimate without one might have made inside the
    // source tree.
    EXPECT_EQ(tree_of(src.path()), before);

    // Starting again from options drops --estimate, so this run does write.
    args = options;
    args.push_back(src.str());
    args.push_back(dst.string());
    ASSERT_EQ(run_batch(args).status, 0);
    uint64_t written = 0;
    // The walk has to be recursive to count the output of sub/c.png. Folders add 0, as file_size()
    // is meant for regular files.
    for (const auto& entry : fs::recursive_directory_iterator(dst))
        written += entry.is_regular_file() ? entry.file_size() : 0;
    EXPECT_EQ(std::to_string(written), bytes);

    // The option must keep its name and its place in the help's columns in both languages.
    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        const Result help = run_batch({"--help"}, false, locale);
        EXPECT_NE(help.output.find("\n  --estimate   "), std::string::npos) << locale;
    }
}

}  // namespace
}  // namespace tolvane::testing
