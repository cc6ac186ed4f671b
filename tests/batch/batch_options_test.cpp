#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane {
namespace {

TEST(BatchOptions, MirrorTheJobSettings) {
    JobSettings s;
    const BatchOptions o = parse_batch_options(
        {"--mode",    "pad",      "--percent=20", "--max",       "800x600", "--exact",
         "1080X1920", "--format", "webp",         "--quality",   "70",      "--background",
         "#112233",   "--suffix", " _web",        "--overwrite", "--jobs",  "3",
         "--threads", "2",        "in",           "out"},
        s);
    EXPECT_EQ(o.src, "in");
    EXPECT_EQ(o.dst, "out");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.threads, 2);
    EXPECT_EQ(s.mode(), "pad");
    EXPECT_EQ(s.percent(), 20);
    EXPECT_EQ(s.max_width(), 800);
    EXPECT_EQ(s.max_height(), 600);
    EXPECT_EQ(s.exact_width(), 1080);
    EXPECT_EQ(s.exact_height(), 1920);
    EXPECT_EQ(s.out_format(), "webp");
    EXPECT_EQ(s.quality(), 70);
    EXPECT_EQ(s.bg_color(), "#112233");
    EXPECT_EQ(s.suffix(), " _web");
    EXPECT_TRUE(s.overwrite());
}

TEST(BatchOptions, DefaultsAndHelp) {
    JobSettings s;
    const BatchOptions o = parse_batch_options({"photos"}, s);
    EXPECT_EQ(o.src, "photos");
    EXPECT_EQ(o.dst, "");
    EXPECT_EQ(s.mode(), "percent");
    EXPECT_TRUE(parse_batch_options({"--help"}, s).help);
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
        {"--quality", "5", "a"},
        {"--background", "white", "a"},
        {"--background", "#12345", "a"},
        {"--suffix"},
        {"--frobnicate", "a"},
        {"--jobs", "0", "a"},
        {"--threads", "-1", "a"},
    };
    for (const auto& args : cases) {
        JobSettings s;
        EXPECT_THROW(parse_batch_options(args, s), std::invalid_argument)
            << (args.empty() ? "(none)" : args.front());
    }
}

TEST(BatchOptions, TheHelpListsTheExtensionsAndFormatsOfTheTable) {
    const std::string usage = batch_usage();
    for (const char* line : {"inside SRC (.png .jpg .jpeg .bmp .webp .tiff .gif) into DST",
                             "  --format jpg|webp|png|keep   output format (default jpg)\n",
                             "  --quality N                  JPEG and WebP quality, 10 to 100"}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line << "\n" << usage;
    }
}

}  // namespace
}  // namespace tolvane
