// The command's opt-in options as a user types them: each run's outputs, their sizes and formats.
#include "batch_command.h"
#include "metadata_samples.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <sstream>

namespace tolvane::testing {
namespace {

TEST(BatchOptIn, EachRunWritesWhatItsOptionsAsk) {
    const struct {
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
    };
    for (const auto& c : cases) {
        TempDir src, dst;
        gradient(40, 20).pngsave((src / "wide.png").c_str());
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
    const vips::VImage busy =
        (gradient(120, 80) + vips::VImage::gaussnoise(
                                 120, 80, vips::VImage::option()->set("sigma", 20)->set("seed", 7)))
            .cast(VIPS_FORMAT_UCHAR);
    busy.jpegsave((src / "photo.jpg").c_str(), vips::VImage::option()->set("Q", 95));
    busy.pngsave((src / "shot.png").c_str());
    const Result r = run_batch(
        {"--format", "keep", "--mode", "none", "--max-file-size", "4k", src.str(), dst.str()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_LE(fs::file_size(dst / "photo.jpg"), 4000u);
    EXPECT_GT(fs::file_size(dst / "shot.png"), 4000u);  // PNG ignores it
    EXPECT_NE(r.output.find("The maximum size does not apply to PNG.\n"), std::string::npos)
        << r.output;

    // Beyond reach: one failure line, nothing written, and the status of a failed file.
    TempDir out;
    const Result tiny = run_batch(
        {"--format", "jpg", "--mode", "none", "--max-file-size", "100", src.str(), out.str()});
    EXPECT_EQ(tiny.status, 1) << tiny.output;
    EXPECT_NE(tiny.output.find("photo.jpg : cannot reach 100 B: "), std::string::npos)
        << tiny.output;
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_EQ(tiny.output.find("does not apply"), std::string::npos) << tiny.output;
}

TEST(BatchOptIn, KeepDatesCarriesTheSourcesTimes) {
    for (const bool keep : {false, true}) {
        TempDir src, dst;
        gradient(8, 8).pngsave((src / "a.png").c_str());
        const timespec dates[2] = {{1'000'000'000, 0}, {1'200'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (src / "a.png").c_str(), dates, 0), 0);
        std::vector<std::string> args = {"--format", "jpg", src.str(), dst.str()};
        if (keep)
            args.insert(args.begin(), "--keep-dates");
        const Result r = run_batch(args);
        ASSERT_EQ(r.status, 0) << r.output;
        struct stat st {};
        ASSERT_EQ(::stat((dst / "a.jpg").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec == dates[1].tv_sec, keep);
        EXPECT_EQ(st.st_atim.tv_sec == dates[0].tv_sec, keep);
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
        EXPECT_TRUE(seen.icc) << what;
        EXPECT_EQ(seen.exif && seen.xmp && seen.iptc, c.kept) << what;
        EXPECT_EQ(seen.exif || seen.xmp || seen.iptc, c.kept) << what;
        EXPECT_EQ(seen.exif_gps || seen.xmp_location || seen.iptc_location, c.located) << what;
        EXPECT_EQ(seen.orientation, c.kept ? 1 : 0) << what;
        EXPECT_EQ(load(dst / "photo.jpg").width(), 10) << what;
    }
}

TEST(BatchOptIn, RecursiveMirrorsTheTreeAndNamesEachEntryByItsRelativePath) {
    TempDir src, dst;
    fs::create_directories(src / "trip" / "day 2");
    fs::create_directories(src / "locked");
    fs::create_directories(src / "unsearchable");
    gradient(40, 20).pngsave((src / "top.png").c_str());
    gradient(40, 20).pngsave((src / "unsearchable" / "hidden.png").c_str());
    gradient(40, 20).pngsave((src / "trip" / "day 2" / "beach.png").c_str());
    write_file(src / "trip" / "broken.jpg", "not an image");
    gradient(40, 20).pngsave((src / "locked" / "secret.png").c_str());
    for (const auto& entry : fs::recursive_directory_iterator(src.path()))
        open_to_all(entry.path());
    open_to_all(src.path());
    open_to_all(dst.path());
    fs::permissions(src / "locked", fs::perms::none);
    // Readable but not searchable (r--): its names can be listed, its files not opened.
    fs::permissions(src / "unsearchable",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const Result r = run_batch({"--recursive", "--jobs", "1", src.str(), dst.str()}, true);
    fs::permissions(src / "locked", fs::perms::owner_all);
    fs::permissions(src / "unsearchable", fs::perms::owner_all);
    EXPECT_EQ(r.status, 1) << r.output;
    // The files are listed in the order the folders give them, so only the set is fixed.
    std::set<std::string> progress;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0 && line.find("/5] ") != std::string::npos)
            progress.insert(line.substr(line.find("] ") + 2));
    }
    EXPECT_EQ(progress, (std::set<std::string>{"top.png", "trip/day 2/beach.png", "trip/broken.jpg",
                                               "locked", "unsearchable"}))
        << r.output;
    const auto errors = lines_after(r.output, "Errors:");
    EXPECT_EQ(
        std::set<std::string>(errors.begin(), errors.end()),
        (std::set<std::string>{"trip/broken.jpg : not a PNG, JPEG, BMP, WebP, TIFF or GIF image",
                               "locked : cannot read this folder: Permission denied",
                               "unsearchable : cannot read this folder: Permission denied"}))
        << r.output;
    EXPECT_EQ(load(dst / "trip" / "day 2" / "beach.jpg").width(), 20);
    EXPECT_TRUE(fs::exists(dst / "top.jpg"));
    EXPECT_FALSE(fs::exists(dst / "locked"));

    // Without the option, the subfolders are not looked at.
    const TempDir flat;
    const Result off = run_batch({src.str(), flat.str()});
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_EQ(flat.names(), std::vector<std::string>{"top.jpg"});
}

std::string last_line(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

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
    gradient(300, 200).jpegsave((src / "a.jpg").c_str());
    gradient(120, 240).pngsave((src / "b.png").c_str());
    gradient(500, 100).pngsave((src / "sub" / "c.png").c_str());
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
    ASSERT_GT(line.size(), lead.size() + tail.size()) << english.output;
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << english.output;
    const std::string bytes = line.substr(lead.size(), line.size() - lead.size() - tail.size());
    EXPECT_EQ(bytes.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(dst));

    // In French, with the default destination, which is not made either.
    args.pop_back();
    const Result french = run_batch(args, false, "fr_FR.UTF-8");
    ASSERT_EQ(french.status, 0) << french.output;
    EXPECT_EQ(last_line(french.output),
              "sortie estimée : " + bytes + " octets pour 3 images (échantillon de 3)");
    EXPECT_EQ(tree_of(src.path()), before);

    args = options;
    args.push_back(src.str());
    args.push_back(dst.string());
    ASSERT_EQ(run_batch(args).status, 0);
    uint64_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dst))
        written += entry.is_regular_file() ? entry.file_size() : 0;
    EXPECT_EQ(std::to_string(written), bytes);

    for (const char* locale : {"C", "fr_FR.UTF-8"}) {
        const Result help = run_batch({"--help"}, false, locale);
        EXPECT_NE(help.output.find("\n  --estimate   "), std::string::npos) << locale;
    }
}

}  // namespace
}  // namespace tolvane::testing
