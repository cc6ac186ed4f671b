// The preview of one file and the run's estimate: the bytes a run would write, produced in memory
// only, shown decoded beside the source, and scaled from a sample to the whole run.
#include "core/preview.h"
#include "core/run/vips_runtime.h"
#include "core/run_estimate.h"

#include "fixtures.h"
#include "metadata_samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// A photo-like source with a half-transparent band, so that flattening, padding and the
// encoders' loss all show.
VImage translucent_gradient(int width, int height) {
    const VImage colour = gradient(width, height);
    const VImage alpha = (VImage::xyz(width, height).extract_band(1) < height / 2)
                             .ifthenelse(255, 96)
                             .cast(VIPS_FORMAT_UCHAR);
    return colour.bandjoin(alpha).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A source previewed in a format and mode; with a largest file size, and the one it changes to
// where a case renders twice.
struct FormatCase {
    const char* source;
    const char* out_format;
    const char* mode;
    const char* max_file_size = "";
    const char* then_max_file_size = "";
};

class Preview : public ConversionTest {
  protected:
    PreviewResult preview(const std::string& name, StopSignal* stop = nullptr,
                          const FileGuards* limits = nullptr) {
        return render_preview(settings, src.str(), name, stop, limits);
    }
    PreviewResult cached(const std::string& name, PreviewCache& cache, StopSignal* stop = nullptr,
                         const FileGuards* limits = nullptr) {
        return render_preview(settings, src.str(), name, stop, limits, PreviewDisplay::with_pixels,
                              &cache);
    }
    // What the run writes for that file with the same settings.
    std::string written(const std::string& name) {
        EXPECT_EQ(_process_one(settings, src.str(), dst.str(), name), Outcome::ok);
        return read_file(dst / output_name_of(name));
    }
    std::string output_name_of(const std::string& name) {
        return fs::path(name).stem().string() + settings.suffix() +
               output_extension_for(settings, name);
    }
    // a.png, b.jpg, c.gif, d.webp, e.tiff and f.bmp, the opaque ones flattened.
    void save_sources_of_every_format() {
        const VImage pixels = translucent_gradient(300, 200);
        save_by_name(pixels, src / "a.png");
        for (const char* name : {"b.jpg", "e.tiff", "f.bmp"})
            save_by_name(pixels.flatten(), src / name);
        save_by_name(pixels, src / "c.gif");
        save_by_name(pixels, src / "d.webp");
    }
    // Each mode resamples, and "pad" pads on a colour; outputs are overwritten.
    void use_sizes_of_every_mode() {
        settings.set_overwrite(true);
        settings.set_max_width("120");
        settings.set_max_height("90");
        settings.set_exact_width("160");
        settings.set_exact_height("160");
        settings.set_percent("40");
        settings.set_bg_color("#3366cc");
    }
};

// Every row of the table, each reached from a source of its own or from a transparent PNG, with
// the modes that resample, pad and flatten, and the quality search.
TEST_F(Preview, ItsBytesAreThoseTheRunWritesInEveryFormat) {
    const FormatCase cases[] = {
        {"a.png", "jpg", "fit"},   {"a.png", "webp", "pad"},      {"a.png", "png", "pad"},
        {"a.png", "avif", "fit"},  {"a.png", "jxl", "percent"},   {"b.jpg", "keep", "fit"},
        {"c.gif", "keep", "pad"},  {"d.webp", "keep", "percent"}, {"e.tiff", "keep", "fit"},
        {"f.bmp", "keep", "none"}, {"b.jpg", "jpg", "fit", "3k"}, {"a.png", "webp", "pad", "2k"},
        {"a.png", "png", "fill"},  {"b.jpg", "jpg", "fill"},
    };
    save_sources_of_every_format();
    use_sizes_of_every_mode();
    settings.set_quality(70);
    for (const FormatCase& c : cases) {
        if (!written_here(c.out_format))
            continue;
        settings.set_out_format(c.out_format);
        settings.set_mode(c.mode);
        settings.set_max_file_size(c.max_file_size);
        const std::string what =
            std::string(c.source) + " as " + c.out_format + ", " + c.mode +
            (*c.max_file_size ? std::string(" within ") + c.max_file_size : "");
        const PreviewResult shown = preview(c.source);
        ASSERT_TRUE(shown.ok()) << what << ": " << english_text(*shown.failure);
        const std::string file = written(c.source);
        EXPECT_EQ(shown.encoded.size(), file.size()) << what;
        EXPECT_TRUE(text_of(shown.encoded) == file) << what;
        EXPECT_EQ(shown.extension, fs::path(output_name_of(c.source)).extension().string()) << what;
        EXPECT_EQ(shown.source_bytes, fs::file_size(src / c.source)) << what;
        const VImage out = load(dst / output_name_of(c.source));
        EXPECT_EQ(shown.width, out.width()) << what;
        EXPECT_EQ(shown.height, out.height()) << what;
    }
}

// Metadata is added to the encoded file in memory rather than to the file on disk: the same
// bytes either way, for a format that takes EXIF, XMP and IPTC and one that takes them as text.
TEST_F(Preview, KeptMetadataIsWrittenAsTheRunWritesIt) {
    write_photo_with_metadata(gradient(240, 160), (src / "photo.jpg").string());
    settings.set_metadata("keep");
    settings.set_mode("fit");
    settings.set_max_width("100");
    settings.set_max_height("100");
    for (const char* format : {"jpg", "png", "webp"}) {
        settings.set_out_format(format);
        const PreviewResult shown = preview("photo.jpg");
        ASSERT_TRUE(shown.ok()) << format << ": " << english_text(*shown.failure);
        EXPECT_TRUE(text_of(shown.encoded) == written("photo.jpg")) << format;
        EXPECT_EQ(shown.width, 67) << format;  // turned upright: 160 x 240 fitted
        EXPECT_EQ(shown.height, 100) << format;
    }
}

// The output shown is the written file decoded; the source shown is the same picture before its
// encoding, of the same size: losslessly encoded, the two are equal pixel for pixel.
TEST_F(Preview, ShowsTheOutputDecodedBesideTheSourceAtTheOutputSize) {
    save_by_name(translucent_gradient(300, 200), src / "a.png");
    settings.set_mode("pad");
    settings.set_exact_width("200");
    settings.set_exact_height("200");
    settings.set_bg_color("#ff0000");
    settings.set_out_format("png");
    const PreviewResult lossless = preview("a.png");
    ASSERT_TRUE(lossless.ok());
    EXPECT_FALSE(lossless.display_reduced);
    for (const DisplayPixels* shown : {&lossless.output, &lossless.source}) {
        EXPECT_EQ(shown->width, 200);
        EXPECT_EQ(shown->height, 200);
        EXPECT_EQ(shown->bands, 3);  // padding makes it opaque
        EXPECT_EQ(shown->pixels.size(), 200u * 200u * 3u);
    }
    EXPECT_TRUE(lossless.output.pixels == lossless.source.pixels);
    // The padded band above the picture is the background colour.
    EXPECT_EQ(lossless.output.pixels[0], 255);
    EXPECT_EQ(lossless.output.pixels[1], 0);
    EXPECT_EQ(lossless.output.pixels[2], 0);

    // Decoded from the bytes, not copied from the source: a low quality loses detail.
    settings.set_mode("none");
    settings.set_out_format("webp");
    settings.set_quality(5);
    const PreviewResult lossy = preview("a.png");
    ASSERT_TRUE(lossy.ok());
    EXPECT_EQ(lossy.output.bands, 4);  // WebP keeps the transparency
    const VImage decoded = VImage::new_from_buffer(lossy.encoded.data(), lossy.encoded.size(), "");
    size_t size = 0;
    void* data = decoded.write_to_memory(&size);
    const Bytes expected(static_cast<unsigned char*>(data),
                         static_cast<unsigned char*>(data) + size);
    g_free(data);
    EXPECT_TRUE(lossy.output.pixels == expected);
    EXPECT_FALSE(lossy.output.pixels == lossy.source.pixels);
}

// The decoders of the formats only written open the preview's own outputs and nothing else: once
// the preview is done, the same bytes are refused again.
TEST_F(Preview, TheLoadersOfWrittenOnlyFormatsStayBlockedOutsideIt) {
    save_by_name(gradient(64, 48), src / "a.png");
    for (const char* format : {"avif", "jxl"}) {
        if (!written_here(format))
            continue;
        settings.set_out_format(format);
        const PreviewResult shown = preview("a.png");
        ASSERT_TRUE(shown.ok()) << format << ": " << english_text(*shown.failure);
        EXPECT_EQ(shown.output.width, 32) << format;
        EXPECT_THROW(
            VImage::new_from_buffer(shown.encoded.data(), shown.encoded.size(), "").width(),
            vips::VError)
            << format;
    }
}

// An output beyond the display's limit is shown reduced, while its bytes and numbers stay those
// of the real output.
TEST_F(Preview, AnOutputBeyondTheDisplayLimitIsShownReduced) {
    save_by_name(gradient(5000, 100), src / "wide.png");
    settings.set_mode("none");
    settings.set_out_format("jpg");
    settings.set_overwrite(true);
    const PreviewResult shown = preview("wide.png");
    ASSERT_TRUE(shown.ok()) << english_text(*shown.failure);
    EXPECT_TRUE(shown.display_reduced);
    EXPECT_EQ(shown.width, 5000);
    EXPECT_EQ(shown.height, 100);
    for (const DisplayPixels* pixels : {&shown.output, &shown.source}) {
        EXPECT_EQ(pixels->width, PREVIEW_DISPLAY_LIMIT);
        EXPECT_EQ(pixels->height, 82);
        EXPECT_EQ(pixels->pixels.size(), size_t(PREVIEW_DISPLAY_LIMIT) * 82 * 3);
    }
    EXPECT_TRUE(text_of(shown.encoded) == written("wide.png"));
}

// A file the run would fail comes back as its failure, with nothing else; so does a stop, and a
// file over the limits the run holds it to.
TEST_F(Preview, AFailureComesBackInsteadOfPixels) {
    write_cut_jpeg(src / "cut.jpg");
    write_file(src / "text.png", "not an image at all");
    save_by_name(gradient(400, 300), src / "fine.png");
    StopSignal raised;
    raised.raise();
    MemoryBudget small(1000);
    const FileGuards pixel_limit{.max_pixels = 1000};
    const FileGuards memory_limit{.memory = &small};
    struct Case {
        const char* name;
        StopSignal* stop;
        const FileGuards* limits;
        FailureKind kind;
    };
    const Case cases[] = {
        {"cut.jpg", nullptr, nullptr, FailureKind::cannot_decode},
        {"text.png", nullptr, nullptr, FailureKind::not_an_image},
        {"missing.png", nullptr, nullptr, FailureKind::cannot_open},
        {"fine.png", &raised, nullptr, FailureKind::stopped},
        {"fine.png", nullptr, &pixel_limit, FailureKind::pixel_limit},
        {"fine.png", nullptr, &memory_limit, FailureKind::over_memory_budget},
    };
    for (const Case& c : cases) {
        const PreviewResult shown = preview(c.name, c.stop, c.limits);
        ASSERT_FALSE(shown.ok()) << c.name;
        EXPECT_EQ(shown.failure->kind, c.kind) << c.name << ": " << english_text(*shown.failure);
        EXPECT_TRUE(shown.encoded.empty() && shown.output.empty() && shown.source.empty())
            << c.name;
    }
    EXPECT_EQ(small.reserved(), 0u);
}

// A PNG cut at half its bytes, decoded by many libvips threads: the preview, the estimate and the
// search for a quality under a largest size fail it as the run does, however the threads met.
TEST_F(Preview, ACutSourceFailsEveryPathThatDecodesItWithManyThreads) {
    save_by_name(gradient(64, 48), src / "whole.png");
    const std::string png = read_file(src / "whole.png");
    // Ending as a whole file does, so that only the decoder finds the cut, on its last rows.
    write_file(src / "cut.png", png.substr(0, png.size() / 2) + png.substr(png.size() - 12));
    fs::remove(src / "whole.png");
    set_threads_per_image(16);
    for (int round = 0; round < 5; ++round) {
        for (const char* max_size : {"", "2k"}) {
            settings.set_max_file_size(max_size);
            const PreviewResult shown = preview("cut.png");
            ASSERT_FALSE(shown.ok()) << max_size;
            EXPECT_EQ(shown.failure->kind, FailureKind::cannot_decode) << max_size;
            EXPECT_EQ(estimate_run(settings, src.str(), "").sample, 0) << max_size;
            EXPECT_THROW(convert("cut.png"), std::runtime_error) << max_size;
            EXPECT_TRUE(fs::is_empty(dst.path())) << max_size;
        }
    }
    set_threads_per_image(0);
}

// A preview waiting for its share of the budget (all of it held here) ends as stopped once the
// stop is raised, as a run's file does, and gives back nothing it did not get.
TEST_F(Preview, AStopEndsAPreviewWaitingForMemory) {
    save_by_name(gradient(400, 300), src / "a.png");
    MemoryBudget budget(uint64_t(1) << 30);
    const FileGuards limits{.memory = &budget};
    const MemoryBudget::Reservation everything = budget.reserve(budget.limit());
    StopSignal stop;
    PreviewResult shown;
    std::thread worker([&] { shown = preview("a.png", &stop, &limits); });
    stop.raise();
    budget.wake_all();
    worker.join();
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.failure->kind, FailureKind::stopped);
    EXPECT_EQ(budget.reserved(), budget.limit());
}

// A change of what only the encoder does encodes the kept pixels again: the bytes are still the
// run's at the new quality (or largest size), and the display copies those of a render anew.
TEST_F(Preview, FromKeptPixelsItsBytesAreStillThoseTheRunWrites) {
    const FormatCase cases[] = {
        {"a.png", "jpg", "fit"},
        {"a.png", "webp", "pad"},
        {"a.png", "avif", "fit"},
        {"a.png", "jxl", "percent"},
        {"b.jpg", "keep", "fit"},
        {"d.webp", "keep", "percent"},
        {"f.bmp", "keep", "none"},
        {"a.png", "png", "pad"},
        {"b.jpg", "jpg", "fit", "4k", "3k"},
        {"a.png", "webp", "pad", "", "2k"},
        {"photo.jpg", "jpg", "fit"},
        {"photo.jpg", "webp", "fit"},
    };
    save_sources_of_every_format();
    write_photo_with_metadata(gradient(240, 160), (src / "photo.jpg").string());
    use_sizes_of_every_mode();
    for (const FormatCase& c : cases) {
        if (!written_here(c.out_format))
            continue;
        const std::string what = std::string(c.source) + " as " + c.out_format + ", " + c.mode;
        settings.set_metadata(std::string(c.source) == "photo.jpg" ? "keep" : "strip");
        settings.set_out_format(c.out_format);
        settings.set_mode(c.mode);
        settings.set_max_file_size(c.max_file_size);
        settings.set_quality(80);
        PreviewCache cache;
        ASSERT_TRUE(cached(c.source, cache).ok()) << what;
        EXPECT_GT(cache.kept_bytes(), 0u) << what;
        settings.set_quality(35);
        settings.set_max_file_size(c.then_max_file_size);
        const PreviewResult shown = cached(c.source, cache);
        ASSERT_TRUE(shown.ok()) << what << ": " << english_text(*shown.failure);
        EXPECT_EQ(cache.hits(), 1u) << what;
        EXPECT_TRUE(text_of(shown.encoded) == written(c.source)) << what;
        const PreviewResult anew = preview(c.source);
        EXPECT_EQ(shown.width, anew.width) << what;
        EXPECT_EQ(shown.height, anew.height) << what;
        EXPECT_TRUE(shown.output.pixels == anew.output.pixels) << what;
        EXPECT_TRUE(shown.source.pixels == anew.source.pixels) << what;
    }
}

// Whatever changes the pixels before the encoder renders the file again, and so does another
// file or the same file changed on disk.
TEST_F(Preview, KeptPixelsAreRenderedAgainWhenThePixelsWouldDiffer) {
    save_by_name(translucent_gradient(300, 200), src / "a.png");
    save_by_name(gradient(300, 200), src / "c.bmp");
    const auto start = [this] {
        settings.set_out_format("jpg");
        settings.set_mode("pad");
        settings.set_exact_width("160");
        settings.set_exact_height("160");
        settings.set_max_width("120");
        settings.set_max_height("90");
        settings.set_bg_color("#3366cc");
        settings.set_no_enlarge(false);
        settings.set_metadata("strip");
        settings.set_overwrite(true);
    };
    const std::pair<const char*, std::function<void(JobSettings&)>> changes[] = {
        {"size", [](JobSettings& s) { s.set_exact_width("170"); }},
        {"mode", [](JobSettings& s) { s.set_mode("fit"); }},
        {"colour", [](JobSettings& s) { s.set_bg_color("#cc3366"); }},
        {"never enlarge", [](JobSettings& s) { s.set_no_enlarge(!s.no_enlarge()); }},
        {"format", [](JobSettings& s) { s.set_out_format("png"); }},
        {"metadata", [](JobSettings& s) { s.set_metadata("keep"); }},
    };
    for (const auto& [what, change] : changes) {
        start();
        PreviewCache cache;
        ASSERT_TRUE(cached("a.png", cache).ok()) << what;
        change(settings);
        const PreviewResult shown = cached("a.png", cache);
        ASSERT_TRUE(shown.ok()) << what;
        EXPECT_EQ(cache.hits(), 0u) << what;
        EXPECT_TRUE(text_of(shown.encoded) == written("a.png")) << what;
    }
    // Where "fill" cuts.
    for (const char* anchor : {"south-east", "attention"}) {
        start();
        settings.set_mode("fill");
        PreviewCache cache;
        ASSERT_TRUE(cached("a.png", cache).ok()) << anchor;
        settings.set_anchor(anchor);
        const PreviewResult shown = cached("a.png", cache);
        ASSERT_TRUE(shown.ok()) << anchor;
        EXPECT_EQ(cache.hits(), 0u) << anchor;
        EXPECT_TRUE(text_of(shown.encoded) == written("a.png")) << anchor;
    }

    start();
    PreviewCache cache;
    ASSERT_TRUE(cached("a.png", cache).ok());
    EXPECT_TRUE(text_of(cached("c.bmp", cache).encoded) == written("c.bmp"));
    EXPECT_EQ(cache.hits(), 0u);

    // The same size and modification time, other pixels: written in place, its time put back.
    const fs::path file = src / "c.bmp";
    const auto modified = fs::last_write_time(file);
    const uint64_t size = fs::file_size(file);
    save_by_name(gradient(300, 200).invert(), src / "d.bmp");
    ASSERT_EQ(fs::file_size(src / "d.bmp"), size);
    write_file(file, read_file(src / "d.bmp"));
    fs::last_write_time(file, modified);
    const PreviewResult changed = cached("c.bmp", cache);
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(cache.hits(), 0u);
    EXPECT_TRUE(text_of(changed.encoded) == written("c.bmp"));
}

// The kept pixels hold their share of the budget until they are dropped or replaced; pixels that
// would take more than their share are not kept, and the file renders as without a cache.
TEST_F(Preview, KeptPixelsAreCountedInTheBudget) {
    save_by_name(gradient(400, 300), src / "a.png");
    settings.set_mode("none");
    settings.set_out_format("jpg");
    settings.set_overwrite(true);
    MemoryBudget budget(uint64_t(256) << 20);
    const FileGuards limits{.memory = &budget};
    PreviewCache cache;
    ASSERT_TRUE(cached("a.png", cache, nullptr, &limits).ok());
    EXPECT_EQ(cache.kept_bytes(), 2u * 400 * 300 * 3);  // the pixels and the source's display
    EXPECT_EQ(budget.reserved(), cache.kept_bytes());
    settings.set_quality(50);
    ASSERT_TRUE(cached("a.png", cache, nullptr, &limits).ok());
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(budget.reserved(), cache.kept_bytes());

    settings.set_mode("percent");
    settings.set_percent("50");
    ASSERT_TRUE(cached("a.png", cache, nullptr, &limits).ok());
    EXPECT_EQ(cache.kept_bytes(), 2u * 200 * 150 * 3);
    EXPECT_EQ(budget.reserved(), cache.kept_bytes());
    cache.drop();
    EXPECT_EQ(cache.kept_bytes(), 0u);
    EXPECT_EQ(budget.reserved(), 0u);

    // Room for the render, not for keeping its pixels within their share of an eighth.
    save_by_name(gradient(3000, 2000), src / "big.png");
    settings.set_mode("none");
    ASSERT_TRUE(cached("big.png", cache).ok());
    const uint64_t kept = cache.kept_bytes();
    EXPECT_EQ(kept, 2u * 3000 * 2000 * 3);
    cache.drop();
    MemoryBudget small(8 * kept - 1);
    const FileGuards tight{.memory = &small};
    for (int quality : {80, 60}) {
        settings.set_quality(quality);
        const PreviewResult shown = cached("big.png", cache, nullptr, &tight);
        ASSERT_TRUE(shown.ok()) << english_text(*shown.failure);
        EXPECT_TRUE(text_of(shown.encoded) == written("big.png"));
    }
    EXPECT_EQ(cache.kept_bytes(), 0u);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(small.reserved(), 0u);
    MemoryBudget enough(8 * kept);
    const FileGuards roomy{.memory = &enough};
    ASSERT_TRUE(cached("big.png", cache, nullptr, &roomy).ok());
    EXPECT_EQ(enough.reserved(), kept);
}

// A stop kills the encoding of kept pixels, never the pixels themselves: the next render still
// encodes them whole.
TEST_F(Preview, AStopLeavesTheKeptPixelsWhole) {
    save_by_name(gradient(400, 300), src / "a.png");
    settings.set_out_format("webp");
    settings.set_mode("none");
    settings.set_overwrite(true);
    PreviewCache cache;
    ASSERT_TRUE(cached("a.png", cache).ok());
    StopSignal stop;
    stop.raise();
    settings.set_quality(60);
    const PreviewResult stopped = cached("a.png", cache, &stop);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.failure->kind, FailureKind::stopped);
    const PreviewResult shown = cached("a.png", cache);
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(cache.hits(), 2u);
    EXPECT_TRUE(text_of(shown.encoded) == written("a.png"));
}

TEST(SpreadSample, TakesUpToEightFilesFromEveryStretchOfTheListing) {
    const std::pair<size_t, std::vector<size_t>> cases[] = {
        {0, {}},
        {1, {0}},
        {3, {0, 1, 2}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {9, {0, 1, 2, 3, 5, 6, 7, 8}},
        {16, {1, 3, 5, 7, 9, 11, 13, 15}},
        {1000, {62, 187, 312, 437, 562, 687, 812, 937}},
    };
    for (const auto& [count, positions] : cases)
        EXPECT_EQ(spread_sample(count), positions) << count;
}

class Estimate : public ConversionTest {
  protected:
    // The sizes of the outputs a real run writes.
    uint64_t run_total() {
        uint64_t total = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dst.path()))
            total += entry.is_regular_file() ? entry.file_size() : 0;
        return total;
    }
    std::string tree(const fs::path& folder) {
        std::string names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names += entry.path().string() + "\n";
        return names;
    }
};

// Up to eight files, the sample is the whole run: the estimate is then exactly what the run
// writes. The subfolders count when the settings say so, and a failing file is left out of the
// sample while its bytes still count among the run's.
TEST_F(Estimate, AWholeSampleGivesWhatTheRunWrites) {
    fs::create_directories(src / "sub");
    save_by_name(gradient(640, 480), src / "a.jpg");
    save_by_name(translucent_gradient(500, 500), src / "b.png");
    save_by_name(gradient(300, 900), src / "sub/c.webp");
    settings.set_mode("fit");
    settings.set_max_width("200");
    settings.set_max_height("200");
    settings.set_out_format("webp");
    settings.set_recursive(true);

    const RunEstimate estimate = estimate_run(settings, src.str(), dst.str());
    ASSERT_TRUE(estimate.source_ok);
    EXPECT_FALSE(estimate.stopped);
    EXPECT_EQ(estimate.files, 3);
    EXPECT_EQ(estimate.sample, 3);
    const uint64_t in = fs::file_size(src / "a.jpg") + fs::file_size(src / "b.png") +
                        fs::file_size(src / "sub/c.webp");
    EXPECT_EQ(estimate.bytes_in, in);
    EXPECT_EQ(estimate.sample_bytes_in, in);
    for (const char* name : {"a.jpg", "b.png", "sub/c.webp"})
        ASSERT_EQ(_process_one(settings, src.str(), dst.str(), name), Outcome::ok);
    EXPECT_EQ(estimate.sample_bytes_out, run_total());
    EXPECT_EQ(estimate.bytes_out, run_total());

    settings.set_recursive(false);
    write_cut_jpeg(src / "cut.jpg");
    const RunEstimate flat = estimate_run(settings, src.str(), "");
    EXPECT_EQ(flat.files, 3);
    EXPECT_EQ(flat.sample, 2);
    EXPECT_EQ(flat.bytes_in,
              in - fs::file_size(src / "sub/c.webp") + fs::file_size(src / "cut.jpg"));
    EXPECT_EQ(flat.sample_bytes_in, flat.bytes_in - fs::file_size(src / "cut.jpg"));
}

// Beyond eight files the sample's ratio of output to source bytes is scaled to the whole run.
TEST_F(Estimate, ALargerRunIsScaledFromItsSample) {
    for (int i = 0; i < 12; ++i)
        save_by_name(gradient(200 + 40 * i, 150), src / ("p" + std::to_string(10 + i) + ".png"));
    settings.set_out_format("jpg");
    settings.set_mode("percent");
    settings.set_percent("50");
    const RunEstimate estimate = estimate_run(settings, src.str(), dst.str());
    EXPECT_EQ(estimate.files, 12);
    EXPECT_EQ(estimate.sample, ESTIMATE_SAMPLE_LIMIT);
    EXPECT_LT(estimate.sample_bytes_in, estimate.bytes_in);
    const double ratio = double(estimate.sample_bytes_out) / double(estimate.sample_bytes_in);
    EXPECT_NEAR(double(estimate.bytes_out), ratio * double(estimate.bytes_in), 1.0);
}

// Neither the preview nor the estimate writes anything: no output, no destination folder, no
// change in the source folder.
TEST_F(Estimate, NothingIsWrittenNorTheDestinationMade) {
    save_by_name(gradient(320, 240), src / "a.jpg");
    save_by_name(translucent_gradient(320, 240), src / "b.png");
    const fs::path destination = dst / "not-yet";
    const std::string before = tree(src.path());
    for (const char* format : {"jpg", "png", "webp", "avif", "jxl", "keep"}) {
        if (!written_here(format))
            continue;
        settings.set_out_format(format);
        settings.set_max_file_size(format == std::string("jpg") ? "2k" : "");
        EXPECT_TRUE(render_preview(settings, src.str(), "b.png").ok()) << format;
        EXPECT_EQ(estimate_run(settings, src.str(), destination.string()).sample, 2) << format;
        EXPECT_EQ(estimate_run(settings, src.str(), "").sample, 2) << format;
    }
    EXPECT_EQ(tree(src.path()), before);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(src / "resized"));
}

TEST_F(Estimate, AStopEndsItAndABadSourceSaysSo) {
    save_by_name(gradient(320, 240), src / "a.jpg");
    StopSignal stop;
    stop.raise();
    const RunEstimate stopped = estimate_run(settings, src.str(), "", &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.sample, 0);
    EXPECT_EQ(stopped.bytes_out, 0u);

    const RunEstimate missing = estimate_run(settings, (src / "missing").string(), "");
    EXPECT_FALSE(missing.source_ok);
    EXPECT_EQ(missing.files, 0);
}

}  // namespace
}  // namespace tolvane
