// An output that is written is an output that opens: sizes a format cannot hold are refused before
// anything is encoded, in the run and in the encodings into memory alike.
#include "core/formats.h"
#include "core/preview.h"
#include "core/run_estimate.h"
#include "core/writing/output_writer.h"

#include "fixtures.h"

#include <gtest/gtest.h>


namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

const ImageFormat& row(const char* name) {
    const ImageFormat* format = format_named(name);
    if (!format)
        throw std::logic_error(std::string("no format ") + name);
    return *format;
}

// Black pixels: the cheapest to make, decode and encode at the sizes of the limits.
VImage black(int width, int height) {
    ensure_vips_started();
    return VImage::black(width, height, VImage::option()->set("bands", 3))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void save_as(const char* format, const VImage& image, const fs::path& path) {
    row(format).save(image, path.string(), 80);
}

std::string too_large_line(const char* format, int width, int height) {
    return english_text({FailureKind::too_large_for_format,
                         {{"format", std::string(row(format).title)},
                          {"limit", std::to_string(row(format).largest_side())},
                          {"width", std::to_string(width)},
                          {"height", std::to_string(height)}}});
}

// A source made so that its output comes out at the size asked for.
struct Oversized {
    const char* source_format;
    const char* out_format;  // the run's setting
    const char* written_as;  // the format written
    int percent;             // 200 where the source itself could not be that large
    bool tall;
};

class OutputLimits : public ConversionTest {
  protected:
    // The source, named after its case, and the output's size it makes.
    std::string make_source(const Oversized& c, int side, int* width, int* height) {
        const int scaled = side * 100 / c.percent;
        const int thin = 8 * 100 / c.percent;
        const std::string name = std::string(c.written_as) + "_" + std::to_string(side) +
                                 (c.tall ? "_tall." : ".") + c.source_format;
        save_as(c.source_format, c.tall ? black(thin, scaled) : black(scaled, thin), src / name);
        *width = (c.tall ? thin : scaled) * c.percent / 100;
        *height = (c.tall ? scaled : thin) * c.percent / 100;
        return name;
    }
    void use(const Oversized& c) {
        settings.set_mode("percent");
        settings.set_percent(std::to_string(c.percent));
        settings.set_out_format(c.out_format);
        settings.set_max_file_size("");
    }
};

const Oversized OVERSIZED[] = {
    {"png", "avif", "avif", 100, false}, {"png", "avif", "avif", 100, true},
    {"png", "jpg", "jpg", 100, false},   {"png", "webp", "webp", 100, true},
    {"gif", "keep", "gif", 200, false},  {"bmp", "keep", "bmp", 200, true},
};

// One pixel over the limit fails with the limit's line and leaves nothing; at the limit the output
// is written and opens at its size.
TEST_F(OutputLimits, OverTheLimitFailsWithItsLineAndWritesNothing) {
    for (const Oversized& c : OVERSIZED) {
        use(c);
        const int limit = row(c.written_as).largest_side();
        int width = 0, height = 0;
        const std::string over = make_source(c, limit + 16, &width, &height);
        EXPECT_EQ(failure_of(over), too_large_line(c.written_as, width, height)) << over;
        EXPECT_EQ(listing(dst.path()), "") << over;
    }
    for (const Oversized& c : OVERSIZED) {
        use(c);
        if (c.percent != 100)
            continue;  // a source at the limit is read at its size below
        const int limit = row(c.written_as).largest_side();
        int width = 0, height = 0;
        const std::string at = make_source(c, limit, &width, &height);
        ASSERT_EQ(convert(at), Outcome::ok) << at;
        const fs::path out = dst / (fs::path(at).stem().string() + "." + c.written_as);
        const VImage written = load(out);
        EXPECT_EQ(written.width(), width) << at;
        EXPECT_EQ(written.height(), height) << at;
    }
}

// The encodings into memory are refused alike, so that neither the size search, nor the preview,
// nor the estimate reports a size for an output that could not be written.
TEST_F(OutputLimits, NoEncodingIntoMemoryTakesThatSizeEither) {
    const Oversized wide = OVERSIZED[0];
    use(wide);
    const int limit = row("avif").largest_side();
    int width = 0, height = 0;
    const std::string name = make_source(wide, limit + 16, &width, &height);
    const std::string line = too_large_line("avif", width, height);

    settings.set_max_file_size("300k");
    EXPECT_EQ(failure_of(name), line);
    EXPECT_EQ(listing(dst.path()), "");

    for (const char* max_file_size : {"", "300k"}) {
        settings.set_max_file_size(max_file_size);
        for (const PreviewDisplay display :
             {PreviewDisplay::with_pixels, PreviewDisplay::bytes_only}) {
            const PreviewResult preview =
                render_preview(settings, src.str(), name, nullptr, nullptr, display);
            ASSERT_FALSE(preview.ok()) << max_file_size;
            EXPECT_EQ(english_text(*preview.failure), line) << max_file_size;
            EXPECT_TRUE(preview.encoded.empty()) << max_file_size;
        }
        const RunEstimate estimate = estimate_run(settings, src.str(), "");
        EXPECT_EQ(estimate.files, 1) << max_file_size;
        EXPECT_EQ(estimate.sample, 0) << max_file_size;
        EXPECT_EQ(estimate.bytes_out, 0u) << max_file_size;
    }
}

}  // namespace
}  // namespace tolvane
