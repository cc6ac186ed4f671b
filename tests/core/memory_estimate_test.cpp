// Reading the few header fields that decide a decoder's memory, the estimate made from them, and
// the budget the lanes of a run share.
#include "core/run/memory_estimate.h"
#include "core/reading/identification.h"
#include "core/run/memory_budget.h"

#include "fixtures.h"
#include "hostile_samples.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// Checks three layers in the order a conversion needs them. Sample files, written by real encoders
// or assembled by hand, go through identification and the header reader, and the fields are
// compared with known values. Headers filled in by hand, without files, then go to the estimator
// with the shape of a conversion, mostly against lower and upper bounds. Last, the budget that
// hands out memory is tested with requests queued on other threads, where the order of asking,
// releasing and waking decides the result.
constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = uint64_t(1) << 30;

// The identified format is dereferenced unchecked, so a sample must be of a kind identify_source()
// recognises. Exceptions from the reader pass through, which the truncated BMP test relies on.
SourceHeader header_of(const fs::path& path) {
    const SourceFile file(path.string());
    return read_source_header(file, *identify_source(file).format);
}

// Filled by position: a row that sets only the orientation must still spell out the fields before
// it, as in {300, 200, 3, false, false, 6}. The defaults describe a plain upright RGB image.
struct Expected {
    uint64_t width, height;
    int channels = 3;
    bool progressive = false;
    bool interlaced = false;
    int orientation = 1;
};

TEST(SourceHeader, ReadsTheFieldsOfFilesTheEncodersWrote) {
    TempDir dir;
    const VImage rgb = gradient(300, 200);
    VImage turned = rgb.copy();
    turned.set("orientation", 6);
    // A profile the encoder takes: libvips 8.18 leaves out of a TIFF one that does not parse.
    const VImage with_profile =
        rgb.icc_transform("srgb", VImage::option()->set("input_profile", "srgb"));
    size_t profile_size = 0;
    with_profile.get_blob("icc-profile-data", &profile_size);
    const VImage rgba = rgb.bandjoin(rgb.extract_band(0));
    const VImage grey16 =
        (gradient(64, 48).extract_band(0).cast(VIPS_FORMAT_USHORT) * 256)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    const struct {
        std::string name;
        std::function<void(const std::string&)> save;
        Expected expected;
    } cases[] = {
        {"baseline.jpg", [&](auto p) { rgb.jpegsave(p.c_str()); }, {300, 200}},
        {"progressive.jpg",
         [&](auto p) { rgb.jpegsave(p.c_str(), VImage::option()->set("interlace", true)); },
         {300, 200, 3, true}},
        {"turned.jpg", [&](auto p) { turned.jpegsave(p.c_str()); }, {300, 200, 3, false, false, 6}},
        {"plain.png", [&](auto p) { rgba.pngsave(p.c_str()); }, {300, 200, 4}},
        {"interlaced.png",
         [&](auto p) { rgb.pngsave(p.c_str(), VImage::option()->set("interlace", true)); },
         {300, 200, 3, false, true}},
        {"turned.png",
         [&](auto p) {
             // PNG keeps the orientation in an EXIF block: the one the JPEG writer made.
             VImage::new_from_file((dir / "turned.jpg").string().c_str()).pngsave(p.c_str());
         },
         {300, 200, 3, false, false, 6}},
        {"grey16.png", [&](auto p) { grey16.pngsave(p.c_str()); }, {64, 48, 1}},
        {"frame.gif", [&](auto p) { rgb.gifsave(p.c_str()); }, {300, 200, 4}},
        {"lossy.webp", [&](auto p) { rgb.webpsave(p.c_str()); }, {300, 200}},
        {"alpha.webp", [&](auto p) { rgba.webpsave(p.c_str()); }, {300, 200, 4}},
        {"lossless.webp",
         [&](auto p) { rgb.webpsave(p.c_str(), VImage::option()->set("lossless", true)); },
         {300, 200}},
        {"turned.webp",
         [&](auto p) { turned.webpsave(p.c_str()); },
         {300, 200, 3, false, false, 6}},
        {"striped.tiff",
         [&](auto p) { turned.tiffsave(p.c_str()); },
         {300, 200, 3, false, false, 6}},
        {"tiled.tiff",
         [&](auto p) {
             rgba.tiffsave(p.c_str(), VImage::option()
                                          ->set("tile", true)
                                          ->set("tile_width", 64)
                                          ->set("tile_height", 64));
         },
         {300, 200, 4}},
        {"big.tiff",
         [&](auto p) { rgb.tiffsave(p.c_str(), VImage::option()->set("bigtiff", true)); },
         {300, 200}},
        {"picture.bmp", [&](auto p) { save_bmp(rgb, p); }, {300, 200}},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        c.save(path.string());
        const SourceHeader h = header_of(path);
        EXPECT_EQ(h.width, c.expected.width) << c.name;
        EXPECT_EQ(h.height, c.expected.height) << c.name;
        EXPECT_EQ(h.channels, c.expected.channels) << c.name;
        EXPECT_EQ(h.progressive, c.expected.progressive) << c.name;
        EXPECT_EQ(h.interlaced, c.expected.interlaced) << c.name;
        EXPECT_EQ(h.orientation, c.expected.orientation) << c.name;
        // What the library itself reads from the same header.
        const VImage img = VImage::new_from_file(path.string().c_str());
        EXPECT_EQ(h.width, uint64_t(img.width())) << c.name;
        EXPECT_EQ(h.height, uint64_t(img.height())) << c.name;
    }
    EXPECT_EQ(header_of(dir / "grey16.png").bytes_per_sample, 2);
    // 4:2:0: a full plane of coefficients and two quarter planes, padded to whole units.
    const SourceHeader jpeg = header_of(dir / "progressive.jpg");
    EXPECT_GE(jpeg.jpeg_coefficients, uint64_t(300 * 200) * 3 / 2);
    EXPECT_LE(jpeg.jpeg_coefficients, uint64_t(304 * 208) * 3 / 2);
    const SourceHeader tiled = header_of(dir / "tiled.tiff");
    EXPECT_EQ(tiled.tiff_chunk_bytes, uint64_t(5 * 64) * 64 * 4);  // one row of five tiles
    EXPECT_EQ(tiled.tiff_chunks, 5u * 4u);

    with_profile.tiffsave((dir / "profile.tiff").string().c_str());
    ASSERT_GT(profile_size, 0u);
    EXPECT_EQ(header_of(dir / "profile.tiff").icc_bytes, profile_size);
}

TEST(SourceHeader, ReadsWhatHandMadeFilesDeclareWithoutReadingTheirPixels) {
    ensure_vips_started();
    TempDir dir;
    write_file(dir / "screen.gif", uniform_gif(20, 10));
    write_file(dir / "huge.webp", uniform_webp(16383, 16000));
    write_file(dir / "huge.png", png_head(70000, 60000, 6, true));
    write_file(dir / "huge.tiff",
               tiff_file({tiff_long(256, 1000000), tiff_long(257, 900000), tiff_short(277, 1),
                          tiff_short(258, 8), tiff_long(278, 64)}));
    const struct {
        std::string name;
        uint64_t width, height;
    } cases[] = {
        {"screen.gif", 20, 10},
        {"huge.webp", 16383, 16000},
        {"huge.png", 70000, 60000},
        {"huge.tiff", 1000000, 900000},
    };
    for (const auto& c : cases) {
        const SourceHeader h = header_of(dir / c.name);
        EXPECT_EQ(h.width, c.width) << c.name;
        EXPECT_EQ(h.height, c.height) << c.name;
    }
    EXPECT_EQ(header_of(dir / "huge.tiff").tiff_chunk_bytes, uint64_t(1000000) * 64);
    // The hand-made GIF and WebP are whole images the decoders take.
    EXPECT_EQ(VImage::new_from_file((dir / "screen.gif").string().c_str()).avg(), 0.0);
    EXPECT_EQ(VImage::new_from_file((dir / "huge.webp").string().c_str()).width(), 16383);
}

TEST(SourceHeader, AGifFrameLargerThanItsScreenGrowsTheImage) {
    TempDir dir;
    std::string gif = uniform_gif(300, 200);
    // Bytes 6 and 7 of a GIF are the screen width, low byte first; both are set, since 300 is
    // stored as 44, 1.
    gif[6] = 10;  // screen 10 x 200; the frame keeps its 300 columns
    gif[7] = 0;
    write_file(dir / "grown.gif", gif);
    const SourceHeader h = header_of(dir / "grown.gif");
    EXPECT_EQ(h.width, 300u);
    EXPECT_EQ(h.height, 200u);
}

TEST(SourceHeader, ABmpShorterThanThePixelsItDeclaresIsRefused) {
    TempDir dir;
    // 3000054 is 1000 x 1000 pixels of 3 bytes plus 54 bytes of headers. Only 5000 bytes follow
    // the headers, hence the 5054 in the message.
    write_file(dir / "short.bmp", bmp_head(1000, 1000, 3000054) + std::string(5000, '\0'));
    try {
        header_of(dir / "short.bmp");
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "truncated BMP: the header declares 3000054 bytes, the file holds "
                     "5054");
    }
    // Top-down rows (a negative height) count the same.
    write_file(dir / "whole.bmp", bmp_head(10, -10, 54 + 320) + std::string(320, '\0'));
    // Ten pixels take 30 bytes, padded to 32 per row, so ten rows are the 320 bytes written. The
    // sign of the height is dropped in the result.
    EXPECT_EQ(header_of(dir / "whole.bmp").height, 10u);
}

ConversionShape shape(Size decoded, Size written, const std::string& extension) {
    return {decoded, written, written, false, format_for_extension(extension), 85};
}

TEST(MemoryEstimate, StreamingPathsCountLittleAndWholeImageHoldersTheirImage) {
    SourceHeader jpeg;
    jpeg.format = format_named("jpg");
    jpeg.width = jpeg.height = 20000;
    jpeg.jpeg_coefficients = uint64_t(20000) * 20000 * 3 / 2;
    // A baseline JPEG reduced by 8 while decoding and fitted into 1920 x 1080.
    const ConversionShape fit = shape({2500, 2500}, {1080, 1080}, ".jpg");
    // The coefficient count is already set here but must not weigh while `progressive` is false.
    EXPECT_LT(estimate_memory(jpeg, fit), 100 * MiB);
    // Progressive: every coefficient stays, 2 bytes each, whatever the output.
    jpeg.progressive = true;
    // 600 million coefficients of 2 bytes are 1.2 GB, which is 20000 x 20000 x 3. The upper bound
    // below keeps the estimate from adding the full-size pixels to them.
    EXPECT_GE(estimate_memory(jpeg, fit), uint64_t(20000) * 20000 * 3);
    EXPECT_LT(estimate_memory(jpeg, fit), uint64_t(20000) * 20000 * 3 + 100 * MiB);

    SourceHeader png;
    png.format = format_named("png");
    png.width = png.height = 30000;
    const ConversionShape none_to_jpeg = shape({30000, 30000}, {30000, 30000}, ".jpg");
    const ConversionShape none_to_png = shape({30000, 30000}, {30000, 30000}, ".png");
    // Plain PNG streams; the JPEG writer's optimising pass holds 3 bytes per output pixel.
    EXPECT_LT(estimate_memory(png, none_to_png), 100 * MiB);
    // Same source and size as the line above; only the writer differs, and it adds at least 2.7
    // GB.
    EXPECT_GE(estimate_memory(png, none_to_jpeg), uint64_t(30000) * 30000 * 3);
    png.interlaced = true;
    EXPECT_GE(estimate_memory(png, none_to_png), uint64_t(30000) * 30000 * 3);

    // Turning from memory holds the resampled image.
    ConversionShape turned = none_to_png;
    turned.turned = true;
    // Cleared so that the turn alone must account for the image held.
    png.interlaced = false;
    EXPECT_GE(estimate_memory(png, turned), uint64_t(30000) * 30000 * 3);

    SourceHeader gif;
    gif.format = format_named("gif");
    gif.width = gif.height = 65535;
    // 65535 is the largest side a GIF can state. The product, about 17 GB, overflows 32 bits, so
    // the cast comes before the multiplication.
    EXPECT_GE(decoder_memory(gif), uint64_t(65535) * 65535 * 4);

    SourceHeader tiff;
    tiff.format = format_named("tiff");
    tiff.width = tiff.height = 8;
    // At 8x8 the pixels weigh nothing, so the bound tests the profile alone, counted at least
    // twice.
    tiff.icc_bytes = GiB;
    EXPECT_GE(decoder_memory(tiff), 2 * GiB);
}

// The peaks measured (/usr/bin/time -v, --jobs 1) converting a 12000x9000 RGBA PNG left at its
// size: the estimate must not fall short of them, which let files run side by side past the
// memory limit.
TEST(MemoryEstimate, AvifAndJpegXlHoldWhatTheirEncodersWereMeasuredToTakeWithAlpha) {
    SourceHeader png;
    png.format = format_named("png");
    png.width = 12000;
    png.height = 9000;
    png.channels = 4;
    const struct {
        const char* extension;
        uint64_t measured;
    } cases[] = {
        {".jxl", 6'436'680 * uint64_t(1024)},
        {".avif", 2'548'404 * uint64_t(1024)},
    };
    for (const auto& c : cases) {
        // The peaks were reported in KiB, hence the factor 1024. Over 108 million pixels they come
        // to about 61 bytes per pixel for JPEG XL and 24 for AVIF.
        const uint64_t estimate =
            estimate_memory(png, shape({12000, 9000}, {12000, 9000}, c.extension));
        EXPECT_GE(estimate, c.measured) << c.extension;
        // Not so far above that a file refused for it would have fitted.
        EXPECT_LE(estimate, c.measured * 3 / 2) << c.extension;
    }
}

TEST(MemoryEstimate, KeptMetadataCountsTheOutputRewrittenInMemory) {
    SourceHeader tiff;
    tiff.format = format_named("tiff");
    tiff.width = tiff.height = 20000;
    tiff.channels = 3;
    tiff.bytes_per_sample = 1;
    for (const char* extension : {".tiff", ".png", ".jpg"}) {
        ConversionShape none = shape({20000, 20000}, {20000, 20000}, extension);
        const uint64_t stripped = estimate_memory(tiff, none);
        none.keeps_metadata = true;
        // The file written and the metadata library's copy of it: an uncompressed TIFF twice.
        const uint64_t written =
            uint64_t(20000) * 20000 * (extension == std::string(".jpg") ? 1 : 3);
        // Comparing with the same conversion stripped isolates what metadata adds: 2.4 GB for TIFF
        // and PNG, 0.8 GB for JPEG, which is counted at one byte per pixel.
        EXPECT_GE(estimate_memory(tiff, none), stripped + 2 * written) << extension;
    }
}

TEST(MemoryEstimate, TheRefusalsReadAsOneLine) {
    EXPECT_EQ(over_budget_message(uint64_t(2.1 * double(GiB)), GiB),
              "needs about 2.1 GiB of memory; the limit is 1.0 GiB");
    EXPECT_EQ(over_budget_message(600 * MiB, 512 * MiB),
              "needs about 600 MiB of memory; the limit is 512 MiB");
    EXPECT_NO_THROW(check_pixel_count(40000, 25000, DEFAULT_MAX_PIXELS));
    try {
        check_pixel_count(1000000, 1000000, DEFAULT_MAX_PIXELS);
        FAIL() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "image of 1000000×1000000 pixels; the limit is 1000 megapixels");
    }
    EXPECT_THROW(check_pixel_count(40001, 25000, DEFAULT_MAX_PIXELS), std::runtime_error);
    EXPECT_NO_THROW(check_pixel_count(40001, 25000, 2 * DEFAULT_MAX_PIXELS));
}

TEST(MemoryBudget, TheDefaultIsAQuarterOfTheMachineAtMost4GiB) {
    // The value depends on the machine running the test, so only its bounds are checked.
    const uint64_t limit = default_memory_limit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, 4 * GiB);
}

// A reserve() on another thread, with a way to see that it waits.
struct Waiter {
    std::promise<void> waiting;
    // Atomic because the test's thread sets it while the reserving thread reads it.
    std::atomic<bool> give_up{false};
    // Declared last so that it is destroyed first: the future of std::async waits for its thread,
    // which still uses the two members above.
    std::future<MemoryBudget::Reservation> result;

    Waiter(MemoryBudget& budget, uint64_t bytes) {
        std::future<void> started = waiting.get_future();
        // std::launch::async is required: a deferred task would not start until get(), and the
        // wait below would never end.
        result = std::async(std::launch::async, [this, &budget, bytes] {
            bool told = false;
            return budget.reserve(bytes, [this, &told] {
                // The callback may be asked repeatedly, and setting a promise twice throws.
                if (!told) {
                    told = true;
                    waiting.set_value();
                }
                return give_up.load();
            });
        });
        // A request granted at once might never ask, so a Waiter is only for requests that must
        // queue.
        started.wait();  // asked its give_up: it is queued and not granted
    }
};

TEST(MemoryBudget, FilesTogetherOverTheLimitTakeTurnsInTheOrderTheyAsked) {
    MemoryBudget budget(1000);
    auto first = budget.reserve(600);
    EXPECT_EQ(budget.reserved(), 600u);
    Waiter second(budget, 600);
    Waiter third(budget, 100);  // would fit now, but the second asked before it
    EXPECT_EQ(budget.reserved(), 600u);

    // Assigning an empty reservation gives back the 600. The second and third then fit together,
    // 700 of 1000.
    first = {};
    const auto granted_second = second.result.get();
    const auto granted_third = third.result.get();
    EXPECT_EQ(granted_second.bytes(), 600u);
    EXPECT_EQ(granted_third.bytes(), 100u);
    EXPECT_EQ(budget.reserved(), 700u);
}

TEST(MemoryBudget, AWaiterThatGivesUpLeavesTheQueueToTheOthers) {
    MemoryBudget budget(1000);
    auto first = budget.reserve(900);
    Waiter stopped(budget, 500);
    // 900 + 100 would fit exactly, so only the request queued ahead holds this one back.
    Waiter next(budget, 100);
    stopped.give_up = true;
    // The flag is set first: the wake makes the waiter ask its give_up again, and it must then see
    // true. Giving up returns a reservation of 0 bytes rather than throwing.
    budget.wake_all();
    EXPECT_EQ(stopped.result.get().bytes(), 0u);
    {
        // The inner scope returns these 100 bytes before the last request, which needs the budget
        // empty and would otherwise wait on this same thread forever.
        const auto granted = next.result.get();
        EXPECT_EQ(granted.bytes(), 100u);
        EXPECT_EQ(budget.reserved(), 1000u);
    }
    // More than the whole budget is granted as the whole budget, once alone.
    first = {};
    EXPECT_EQ(budget.reserve(5000).bytes(), 1000u);
}

// What a worker process's lane asks is granted at once only where a lane of the run would not
// have waited: it fits, and no one asked before it.
TEST(MemoryBudget, AReservationAtOnceNeverPassesOneThatWaits) {
    MemoryBudget budget(1000);
    auto first = budget.try_reserve(600);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(budget.try_reserve(600).held());  // does not fit
    {
        Waiter second(budget, 600);
        EXPECT_FALSE(budget.try_reserve(100).held());  // would fit, but the second waits
        first = {};
        EXPECT_EQ(second.result.get().bytes(), 600u);
    }
    // The queue is whole again: the next ones are served, at once or by reserve().
    const auto now = budget.try_reserve(400);
    EXPECT_EQ(now.bytes(), 400u);
    EXPECT_EQ(budget.reserved(), 400u);
    EXPECT_EQ(budget.reserve(600).bytes(), 600u);
}

}  // namespace
}  // namespace tolvane
