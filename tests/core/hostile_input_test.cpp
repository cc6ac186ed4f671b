// Files that declare huge images, or that are not what the listing saw, and runs that could
// destroy a file they should not: each problem is one clear error line, refused before any
// decoder allocates what the header asks for, and the run goes on.
#include "core/batch_run.h"
#include "core/reading/identification.h"
#include "core/writing/output_placement.h"

#include "bmp_files.h"
#include "fixtures.h"
#include "folder_run.h"
#include "hostile_samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr double GB = double(uint64_t(1) << 30);

// A small progressive JPEG whose frame header declares width x height.
std::string progressive_jpeg_declaring(int width, int height) {
    VipsBlob* blob = gradient(64, 64).jpegsave_buffer(VImage::option()->set("interlace", true));
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    std::string jpeg(static_cast<const char*>(data), size);
    vips_area_unref(VIPS_AREA(blob));
    const size_t sof = jpeg.find("\xFF\xC2");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

TEST(HostileInput, HugeDeclarationsAreRefusedFromTheHeaderAndTheRunGoesOn) {
    TempDir src, dst;
    gradient(64, 48).pngsave((src / "fine.png").string().c_str());
    const struct {
        std::string name;
        std::string bytes;
        uint64_t extend_to;   // a sparse file of that size, for what the header points into
        std::string message;  // for a memory refusal: "needs N GB", at least what the decoder keeps
        double at_least_gb = 0;
    } cases[] = {
        {"frame.gif", uniform_gif(65535, 65535), 0,
         "image of 65535×65535 pixels; the limit is 1000 megapixels"},
        // The whole image, and the decoder's own planes.
        {"lossless.webp", uniform_webp(16383, 16383), 0, "needs", 16383.0 * 16383 * 7 / GB},
        // The whole image, three bytes a pixel.
        {"interlaced.png", png_head(30000, 30000, 2, true) + png_chunk("IEND", ""), 0, "needs",
         30000.0 * 30000 * 3 / GB},
        // Every coefficient of three components (4:2:0), two bytes each.
        {"progressive.jpg", progressive_jpeg_declaring(30000, 30000), 0, "needs",
         30000.0 * 30000 * 3 / GB},
        {"million.tiff",
         tiff_file({tiff_long(256, 1000000), tiff_long(257, 1000000), tiff_short(258, 8),
                    tiff_short(277, 1), tiff_long(278, 64)}),
         0, "image of 1000000×1000000 pixels; the limit is 1000 megapixels"},
        {"profile.tiff",
         tiff_file({tiff_long(256, 8),
                    tiff_long(257, 8),
                    tiff_short(258, 8),
                    tiff_short(277, 1),
                    tiff_long(273, 4096),
                    tiff_long(279, 64),
                    {34675, 7, 1u << 30, "", 8192}}),
         // The profile as read, in the image's metadata and in the output.
         8192 + (uint64_t(1) << 30), "needs", 3.0},
        {"bands.tiff",
         tiff_file({tiff_long(256, 8), tiff_long(257, 8), tiff_short(258, 8), tiff_short(277, 1000),
                    tiff_long(273, 4096), tiff_long(279, 64000)}),
         4096 + 64000, "unsupported number of channels (1000)"},
        {"short.bmp", bmp_head(1000, 1000, 3000054) + std::string(100, '\0'), 0,
         "truncated BMP: the header declares 3000054 bytes, the file holds 154"},
        // Run-length codes end where they say: the header alone tells the size, and the decoder
        // holds one byte of palette index a pixel.
        {"runs.bmp", bmp_file({31600, 31600, 8, 1, 40, "", bmp_palette(256), 0, bmp_codes({0, 1})}),
         0, "needs", 31600.0 * 31600 / GB},
        {"giga.bmp", bmp_file({40000, 40000, 4, 2, 40, "", bmp_palette(16), 0, bmp_codes({0, 1})}),
         0, "image of 40000×40000 pixels; the limit is 1000 megapixels"},
    };
    for (const auto& c : cases) {
        write_file(src / c.name, c.bytes);
        if (c.extend_to > 0)
            fs::resize_file(src / c.name, c.extend_to);
    }
    JobSettings settings;
    settings.set_mode("fit");
    FolderRun run(settings);
    run.batch.set_memory_limit(256 * MiB);
    const RunReport report = run.over(src.path(), dst.path());
    EXPECT_EQ(report.ok, 1);
    EXPECT_EQ(report.errors.size(), std::size(cases));
    for (const auto& c : cases) {
        const std::string error = error_of(report, c.name);
        if (c.message != "needs") {
            EXPECT_EQ(error, c.message) << c.name;
            continue;
        }
        double gb = 0;
        char rest[64] = {};
        ASSERT_EQ(std::sscanf(error.c_str(), "needs about %lf GiB of memory; %63[^\n]", &gb, rest),
                  2)
            << c.name << ": " << error;
        EXPECT_GE(gb + 0.05, c.at_least_gb) << c.name;
        EXPECT_LT(gb, c.at_least_gb * 1.2 + 0.1) << c.name;
        EXPECT_STREQ(rest, "the limit is 256 MiB") << c.name;
    }
    EXPECT_EQ(dst.names(), std::vector<std::string>{"fine.jpg"});
}

TEST(HostileInput, TheLimitsAreSettings) {
    TempDir src, dst;
    write_file(src / "frame.gif", uniform_gif(40000, 30000));
    JobSettings settings;
    settings.set_mode("fit");
    {
        FolderRun run(settings);
        run.batch.set_memory_limit(1024 * MiB);
        EXPECT_EQ(error_of(run.over(src.path(), dst.path()), "frame.gif"),
                  "image of 40000×30000 pixels; the limit is 1000 megapixels");
    }
    {
        // Raised, the pixel count passes; the frame of 4.5 GB still does not fit.
        FolderRun run(settings);
        run.batch.set_memory_limit(1024 * MiB);
        run.batch.set_max_pixels(2'000'000'000);
        const std::string error = error_of(run.over(src.path(), dst.path()), "frame.gif");
        double gb = 0;
        ASSERT_EQ(std::sscanf(error.c_str(), "needs about %lf GiB of memory;", &gb), 1) << error;
        EXPECT_GE(gb + 0.05, 40000.0 * 30000 * 4 / GB);  // the whole frame, 4 bytes a pixel
        EXPECT_EQ(error.substr(error.find(';')), "; the limit is 1.0 GiB");
    }
}

TEST(HostileInput, FilesThatFitAloneButNotTogetherAreAllConverted) {
    TempDir src, dst;
    const VImage img = gradient(1500, 1000);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        img.pngsave((src / name).string().c_str(), VImage::option()->set("interlace", true));
    // Each needs its whole decoded image; the budget holds one and a half of them.
    const SourceFile file((src / "a.png").string());
    const SourceHeader header = read_source_header(file, *identify_source(file).format);
    const uint64_t one = estimate_memory(
        header,
        {{1500, 1000}, {1500, 1000}, {1500, 1000}, false, format_for_extension(".png"), 85});
    JobSettings settings;
    settings.set_mode("none");
    settings.set_out_format("png");
    FolderRun run(settings);
    run.batch.set_lanes(2);
    run.batch.set_memory_limit(one * 3 / 2);
    const RunReport report = run.over(src.path(), dst.path());
    EXPECT_EQ(report.ok, 4);
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
}

// Another program cuts a source short after its decoder opened it and before its pixels are
// decoded (the Rendering is the open file, write_rendering the decode). A decoder that mapped the
// file would kill the whole process with SIGBUS on the missing pages; reading through our
// descriptor, the file converts from what was read, or fails with a line of its own.
TEST(HostileInput, ASourceCutShortWhileItIsDecodedNeverKillsTheProcess) {
    ensure_vips_started();
    const VImage noise =
        VImage::gaussnoise(400, 300, VImage::option()->set("sigma", 60)).bandjoin({128, 128}) + 0;
    const VImage pixels =
        noise.cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    for (const std::string name :
         {"cut.webp", "cut.gif", "cut.png", "cut.jpg", "cut.tif", "cut.bmp"}) {
        SCOPED_TRACE(name);
        TempDir src, dst;
        const fs::path source = src / name;
        save_by_name(pixels, source);
        JobSettings settings;
        settings.set_mode("percent");
        settings.set_percent("50");
        settings.set_out_format("png");
        std::optional<Rendering> rendering;
        ASSERT_NO_THROW(rendering.emplace(settings, src.str(), name));
        fs::resize_file(source, 0);
        try {
            EXPECT_EQ(write_rendering(*rendering, settings, dst.path().string(), name),
                      Outcome::ok);
            EXPECT_EQ(load(dst / "cut.png").width(), 200);
        } catch (const std::exception& e) {
            EXPECT_EQ(listing(dst.path()), "") << e.what();
        }
    }
}

TEST(HostileInput, AnOutputNeverReplacesAnotherSourceOfTheRun) {
    TempDir src;
    if (temporary_folders_fold_case())
        GTEST_SKIP() << CASE_FOLDED_HERE;
    gradient(40, 30).pngsave((src / "a.png").string().c_str());
    gradient(20, 10).pngsave((src / "a.PNG").string().c_str());
    gradient(40, 30).jpegsave((src / "photo.jpg").string().c_str());
    gradient(20, 10).jpegsave((src / "photo.jpeg").string().c_str());
    JobSettings settings;
    settings.set_mode("none");
    settings.set_out_format("keep");
    settings.set_overwrite(true);
    FolderRun run(settings);
    const RunReport report = run.over(src.path(), src.path());
    // Each may replace itself; the other spelling would replace it and fails instead.
    EXPECT_EQ(report.ok, 2);
    EXPECT_EQ(error_of(report, "a.PNG"),
              "its output would replace a.png, another source file "
              "of this run");
    EXPECT_EQ(error_of(report, "photo.jpeg"),
              "its output would replace photo.jpg, another "
              "source file of this run");
    EXPECT_EQ(load(src / "a.png").width(), 40);
    EXPECT_EQ(load(src / "photo.jpg").width(), 40);
    EXPECT_EQ(load(src / "a.PNG").width(), 20);
}

TEST(OutputPlacement, ANameTakenDuringTheWriteIsLeftAloneUnlessReplacing) {
    TempDir dir;
    const fs::path out = dir / "out.jpg";
    // Another program creates the output while ours is being written.
    const auto write_meanwhile = [&](const std::string& file) {
        write_file(file, "ours");
        write_file(out, "theirs");
    };
    EXPECT_EQ(place_output(out, false, write_meanwhile), Placement::name_taken);
    EXPECT_EQ(read_file(out), "theirs");
    EXPECT_EQ(listing(dir.path()), "out.jpg\n");  // nothing of ours left

    EXPECT_EQ(place_output(out, true, write_meanwhile), Placement::placed);
    EXPECT_EQ(read_file(out), "ours");
    EXPECT_EQ(listing(dir.path()), "out.jpg\n");
}

// FAT, or exFAT through FUSE: no hard links, no unnamed files, no rename that refuses to replace.
// Every output is placed all the same, a taken name is still never replaced unless asked, and
// nothing is left beside the outputs.
TEST(OutputPlacement, FileSystemsWithoutLinksPlaceWithAndWithoutReplacing) {
    struct Simulated {
        Simulated() { _simulate_file_system_without_links(true); }
        ~Simulated() { _simulate_file_system_without_links(false); }
    } simulated;
    TempDir dir;
    const fs::path out = dir / "out.jpg";
    std::string used;
    const auto writing = [&](const std::string& text) {
        return [&used, text](const std::string& file) {
            used = file;
            write_file(file, text);
        };
    };
    EXPECT_EQ(place_output(out, false, writing("first")), Placement::placed);
    EXPECT_EQ(fs::path(used).filename().string().rfind(".tolvane-", 0), 0u) << used;
    EXPECT_EQ(place_output(out, false, writing("second")), Placement::name_taken);
    EXPECT_EQ(read_file(out), "first");
    EXPECT_EQ(place_output(out, true, writing("third")), Placement::placed);
    EXPECT_EQ(read_file(out), "third");
    // Another program takes the name while ours is written.
    EXPECT_EQ(place_output(dir / "late.jpg", false,
                           [&](const std::string& file) {
                               write_file(file, "ours");
                               write_file(dir / "late.jpg", "theirs");
                           }),
              Placement::name_taken);
    EXPECT_EQ(read_file(dir / "late.jpg"), "theirs");
    EXPECT_EQ(listing(dir.path()), "late.jpg\nout.jpg\n");

    // A whole run, as onto an exFAT stick: written, then skipped, then replaced.
    TempDir src, dst;
    gradient(40, 30).pngsave((src / "a.png").string().c_str());
    gradient(40, 30).jpegsave((src / "b.jpg").string().c_str());
    for (const bool overwrite : {false, false, true}) {
        JobSettings settings;
        settings.set_overwrite(overwrite);
        FolderRun run(settings);
        const RunReport report = run.over(src.path(), dst.path());
        EXPECT_TRUE(report.errors.empty()) << report.errors.front();
        EXPECT_EQ(report.ok + report.skipped, 2);
    }
    EXPECT_EQ(listing(dst.path()), "a.jpg\nb.jpg\n");
    EXPECT_EQ(load(dst / "a.jpg").width(), 20);
}

// A run killed while it wrote leaves at most its hidden file, where the file system has no unnamed
// files; the next run that writes into that folder removes it, and nothing of anyone else's.
TEST(OutputPlacement, TheNextRunRemovesWhatAKilledOneLeftAndNothingElse) {
    TempDir src, dst;
    gradient(40, 30).pngsave((src / "a.png").string().c_str());
    fs::create_directory(src / "june");
    gradient(40, 30).pngsave((src / "june" / "b.png").string().c_str());
    for (const fs::path& folder : {dst.path(), dst / "june"}) {
        fs::create_directories(folder);
        write_file(folder / ".tolvane-Kill3d", "half of an image");
        write_file(folder / ".tolvane-notes.txt", "theirs");
        write_file(folder / ".hidden", "theirs");
    }
    JobSettings settings;
    settings.set_recursive(true);
    FolderRun run(settings);
    EXPECT_EQ(run.over(src.path(), dst.path()).ok, 2);
    EXPECT_EQ(listing(dst.path()), ".hidden\n.tolvane-notes.txt\na.jpg\njune\n");
    EXPECT_EQ(listing(dst / "june"), ".hidden\n.tolvane-notes.txt\nb.jpg\n");
}

TEST(OutputPlacement, AFailedWriteLeavesNothing) {
    TempDir dir;
    std::string used;
    EXPECT_THROW(place_output(dir / "out.png", false,
                              [&](const std::string& file) {
                                  used = file;
                                  write_file(file, "half");
                                  throw std::runtime_error("encoder failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(listing(dir.path()), "");
    EXPECT_FALSE(used.empty());
}

}  // namespace
}  // namespace tolvane
