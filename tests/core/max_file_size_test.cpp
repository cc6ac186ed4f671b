// The largest file size per output: the quality search on its own, the size text, and whole
// conversions over the formats that take a quality, those that do not, and the run's note.
#include "core/batch_run.h"
#include "core/byte_sizes.h"
#include "core/image_conversion.h"
#include "core/run/memory_estimate.h"
#include "core/writing/quality_search.h"

#include "fixtures.h"
#include "metadata_samples.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <mutex>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// An encoder whose output shrinks by `step` bytes per quality, counting its calls.
struct FakeEncoder {
    uint64_t step = 1000;
    std::vector<int> tried;
    Bytes operator()(int quality) {
        tried.push_back(quality);
        return Bytes(uint64_t(quality) * step, 0);
    }
};

TEST(QualitySearch, FindsTheHighestFittingQualityWithinSevenEncodings) {
    for (const int top : {100, 85, 73, 50, 11}) {
        for (int fits_up_to = 10; fits_up_to <= top; ++fits_up_to) {
            FakeEncoder encoder;
            const uint64_t limit = uint64_t(fits_up_to) * encoder.step + 999;
            const QualitySearch found =
                search_quality(top, limit, [&](int q) { return encoder(q); });
            const std::string what =
                "top " + std::to_string(top) + ", fits up to " + std::to_string(fits_up_to);
            EXPECT_LE(found.encodings, MOST_ENCODINGS) << what;
            EXPECT_EQ(found.encodings, int(encoder.tried.size())) << what;
            EXPECT_EQ(encoder.tried.front(), top) << what;
            EXPECT_EQ(found.bytes.size(), uint64_t(found.quality) * encoder.step) << what;
            EXPECT_LE(found.bytes.size(), limit) << what;
            if (fits_up_to == top) {
                EXPECT_EQ(found.encodings, 1) << what;
            }
            // Exact wherever the six encodings after the top can tell every outcome apart (each
            // quality below the top, or none); one step below at worst otherwise.
            if (top - LOWEST_SEARCHED_QUALITY + 1 <= 64) {
                EXPECT_EQ(found.quality, fits_up_to) << what;
            } else {
                EXPECT_GE(found.quality, fits_up_to - 1) << what;
                EXPECT_LE(found.quality, fits_up_to) << what;
            }
        }
    }
}

TEST(QualitySearch, NothingFitsOnlyOnceTheLowestQualityWasTried) {
    for (const int top : {100, 85, 40, 10}) {
        FakeEncoder encoder;
        const QualitySearch found = search_quality(top, 9999, [&](int q) { return encoder(q); });
        EXPECT_EQ(found.quality, 0) << top;
        EXPECT_LE(found.encodings, MOST_ENCODINGS) << top;
        EXPECT_EQ(encoder.tried.back(), 10) << top;
        EXPECT_EQ(found.bytes.size(), 10'000u) << top;  // the size at quality 10, for the message
    }
    // The lowest quality fits, and the one above is never told apart: 10 is taken.
    FakeEncoder encoder;
    const QualitySearch found = search_quality(100, 10'999, [&](int q) { return encoder(q); });
    EXPECT_EQ(found.quality, 10);
    EXPECT_LE(found.encodings, MOST_ENCODINGS);
}

TEST(QualitySearch, SizesReadInDecimalUnitsAndNeverRoundDownToTheLimit) {
    const std::pair<uint64_t, const char*> cases[] = {
        {300'000, "300 KB"},    {412'000, "412 KB"}, {412'345, "412.4 KB"},
        {300'001, "300.1 KB"},  {999, "999 B"},      {1'500'000, "1.5 MB"},
        {1'000'000, "1 MB"},    {999'950, "1 MB"},   {1'234'567, "1.24 MB"},
        {1'050'000, "1.05 MB"}, {2'000, "2 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(decimal_size_text(bytes), text) << bytes;
    EXPECT_EQ(size_unreachable_message(300'000, 412'000, 10),
              "cannot reach 300 KB: 412 KB at quality 10");
}

TEST(MaxFileSizeSetting, ReadsBytesThousandsAndMillions) {
    const std::pair<const char*, uint64_t> good[] = {
        {"300000", 300'000}, {"300k", 300'000}, {"300K", 300'000},
        {"1.5M", 1'500'000}, {" 2k ", 2'000},   {"1.2345k", 1'234},
        {".5k", 500},        {"1", 1},          {"1000000M", MAX_FILE_SIZE},
        {"0012k", 12'000},
    };
    for (const auto& [text, bytes] : good)
        EXPECT_EQ(parse_file_size(text), bytes) << text;
    for (const char* bad : {"0", "-5", "12q", "1e99", "", " ", "k", "M", "1.2.3", "0.4", "1 000",
                            "+5", "1000001M", "99999999999999", "1m", "1kB", "nan", "0x10"}) {
        EXPECT_THROW(parse_file_size(bad), std::invalid_argument) << bad;
    }
    JobSettings settings;
    EXPECT_FALSE(settings.has_max_file_size());  // off by default
    settings.set_max_file_size("150k");
    EXPECT_TRUE(settings.has_max_file_size());
    EXPECT_EQ(settings.snapshot().max_file_size(), 150'000u);
}

// Noise over a ramp: every quality step changes the size.
VImage busy_picture(int width, int height) {
    return (gradient(width, height) +
            VImage::gaussnoise(width, height, VImage::option()->set("sigma", 18)->set("seed", 7)))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

Bytes file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class MaxFileSize : public ConversionTest {
  protected:
    void SetUp() override {
        // Told by every lane of a run, side by side.
        set_quality_search_observer([this](const std::string&, const QualitySearch& search) {
            const std::lock_guard lock(searches_mutex);
            searches.push_back(search);
        });
        settings.set_mode("none");
        settings.set_overwrite(true);
    }
    void TearDown() override { set_quality_search_observer({}); }

    // The output written at `quality` without a limit, to compare against.
    Bytes written_without_limit(const std::string& source, const std::string& output, int quality) {
        const std::string limit = settings.max_file_size_text();
        settings.set_max_file_size("");
        settings.set_quality(quality);
        EXPECT_EQ(convert(source), Outcome::ok);
        settings.set_max_file_size(limit);
        return file_bytes(dst / output);
    }

    std::mutex searches_mutex;
    std::vector<QualitySearch> searches;  // read once the runs are over
};

TEST_F(MaxFileSize, EachFormatWithAQualityMeetsTheLimitAtTheHighestQualityThatFits) {
    busy_picture(96, 64).pngsave((src / "busy.png").string().c_str());
    const std::pair<const char*, const char*> formats[] = {
        {"jpg", "busy.jpg"}, {"webp", "busy.webp"}, {"avif", "busy.avif"}, {"jxl", "busy.jxl"}};
    for (const auto& [format, output] : formats) {
        if (!written_here(format))
            continue;
        settings.set_out_format(format);
        const Bytes at_top = written_without_limit("busy.png", output, 85);

        // A limit the slider's quality meets: one encoding, and the very bytes of no limit.
        for (const uint64_t limit : {at_top.size(), at_top.size() * 3}) {
            settings.set_max_file_size(std::to_string(limit));
            searches.clear();
            ASSERT_EQ(convert("busy.png"), Outcome::ok) << format;
            ASSERT_EQ(searches.size(), 1u) << format;
            EXPECT_EQ(searches[0].encodings, 1) << format;
            EXPECT_EQ(searches[0].quality, 85) << format;
            EXPECT_EQ(file_bytes(dst / output), at_top) << format << " " << limit;
        }

        // A limit that needs a lower quality: within it, and within 5 % below it unless the
        // next quality up is already too large.
        const uint64_t limit = at_top.size() * 6 / 10;
        settings.set_max_file_size(std::to_string(limit));
        searches.clear();
        ASSERT_EQ(convert("busy.png"), Outcome::ok) << format;
        ASSERT_EQ(searches.size(), 1u) << format;
        const QualitySearch found = searches[0];
        EXPECT_LE(found.encodings, MOST_ENCODINGS) << format;
        EXPECT_GE(found.quality, LOWEST_SEARCHED_QUALITY) << format;
        EXPECT_LT(found.quality, 85) << format;
        const Bytes chosen = file_bytes(dst / output);
        EXPECT_EQ(chosen, found.bytes) << format;  // the file is the encoding measured
        EXPECT_LE(chosen.size(), limit) << format;
        EXPECT_EQ(chosen, written_without_limit("busy.png", output, found.quality)) << format;
        // Seven encodings cannot single out one of the 75 qualities below 85 every time: the
        // choice may stay one step below the best.
        if (chosen.size() < limit * 95 / 100) {
            EXPECT_GT(written_without_limit("busy.png", output, found.quality + 2).size(), limit)
                << format << ": quality " << found.quality << " gives " << chosen.size()
                << " bytes for a limit of " << limit;
        }
        settings.set_quality(85);

        // An impossible limit: the failure says so and nothing is written.
        fs::remove(dst / output);
        settings.set_max_file_size("100");
        const std::string failure = failure_of("busy.png");
        EXPECT_EQ(failure.rfind("cannot reach 100 B: ", 0), 0u) << failure;
        EXPECT_NE(failure.find(" at quality 10"), std::string::npos) << failure;
        EXPECT_FALSE(fs::exists(dst / output)) << format;
        EXPECT_TRUE(fs::is_empty(dst.path())) << format;
        settings.set_max_file_size("");
    }
}

TEST_F(MaxFileSize, KeptMetadataCountsInTheSizeAndTheBytesMatchTheWriterWithoutALimit) {
    write_photo_with_metadata(busy_picture(120, 80), (src / "photo.jpg").string());
    settings.set_metadata("keep");
    for (const char* format : {"jpg", "webp"}) {
        settings.set_out_format(format);
        const std::string output = std::string("photo.") + format;
        const Bytes at_top = written_without_limit("photo.jpg", output, 85);
        settings.set_max_file_size(std::to_string(at_top.size()));
        ASSERT_EQ(convert("photo.jpg"), Outcome::ok) << format;
        EXPECT_EQ(file_bytes(dst / output), at_top) << format;
        // One byte less than the file with its metadata needs a lower quality.
        settings.set_max_file_size(std::to_string(at_top.size() - 1));
        searches.clear();
        ASSERT_EQ(convert("photo.jpg"), Outcome::ok) << format;
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_LT(searches[0].quality, 85) << format;
        EXPECT_LT(fs::file_size(dst / output), at_top.size()) << format;
        EXPECT_TRUE(metadata_in((dst / output).string()).exif) << format;
        settings.set_max_file_size("");
    }
}

TEST_F(MaxFileSize, FormatsWithoutAQualityIgnoreItAndTheRunSaysSoOnce) {
    busy_picture(40, 30).pngsave((src / "a.png").string().c_str());
    busy_picture(40, 30).pngsave((src / "b.png").string().c_str());
    busy_picture(40, 30).tiffsave((src / "c.tiff").string().c_str());
    busy_picture(40, 30).jpegsave((src / "d.jpg").string().c_str());
    settings.set_out_format("keep");
    const Bytes png_without = written_without_limit("a.png", "a.png", 85);
    settings.set_max_file_size("100");  // far too small for anything
    ASSERT_EQ(convert("a.png"), Outcome::ok);
    EXPECT_EQ(file_bytes(dst / "a.png"), png_without);
    EXPECT_TRUE(searches.empty());
    // The text is not even read where it does not apply.
    settings.set_max_file_size("nonsense");
    EXPECT_EQ(convert("a.png"), Outcome::ok);
    settings.set_max_file_size("100");

    const struct {
        const char* format;
        const char* limit;
        std::vector<std::string> ignored;
        int errors;
    } runs[] = {
        {"keep", "100", {"PNG", "TIFF"}, 1},  // d.jpg cannot reach 100 bytes
        {"keep", "", {}, 0},
        {"jpg", "100", {}, 4},
        {"png", "100", {"PNG"}, 0},
    };
    for (const auto& r : runs) {
        settings.set_out_format(r.format);
        settings.set_max_file_size(r.limit);
        TempDir out;
        Recorder recorder;
        BatchRun run(settings, recorder.events());
        ASSERT_EQ(run._start(src.str(), out.str()).check, StartCheck::started);
        recorder.wait();
        EXPECT_EQ(recorder.report.max_size_ignored, r.ignored) << r.format << " " << r.limit;
        EXPECT_EQ(int(recorder.errors.size()), r.errors) << r.format << " " << r.limit;
        for (const std::string& line : recorder.errors)
            EXPECT_NE(line.find(" : cannot reach 100 B: "), std::string::npos) << line;
    }
}

TEST(MaxFileSizeMemory, TheRenderingHeldForTheSearchIsCounted) {
    SourceHeader header;
    header.width = 4000;
    header.height = 3000;
    header.channels = 3;
    ConversionShape shape;
    shape.decoded = {4000, 3000};
    shape.resampled = shape.written = {2000, 1500};
    for (const char* extension : {".jpg", ".webp", ".avif", ".jxl"}) {
        shape.output = format_for_extension(extension);
        shape.max_file_size = 0;
        const uint64_t without = estimate_memory(header, shape);
        shape.max_file_size = 300'000;
        // At least the 8-bit pixels of the output and the best encoding within the limit.
        EXPECT_GE(estimate_memory(header, shape), without + 2000u * 1500u * 3u + 300'000u)
            << extension;
    }
}

}  // namespace
}  // namespace tolvane
