// An output that is written is an output that opens: sizes a format cannot hold are refused before
// anything is encoded, in the run and in the encodings into memory alike, and every file written is
// opened again by its header before it gets its name.
#include "core/formats.h"
#include "core/preview.h"
#include "core/run_estimate.h"
#include "core/writing/output_check.h"
#include "core/writing/output_placement.h"
#include "core/writing/output_writer.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <functional>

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
    row(format).save(image, output_file_at(path.string()), 80);
}

std::string too_large_line(const char* format, int width, int height) {
    return english_text({FailureKind::too_large_for_format,
                         {{"format", std::string(row(format).title)},
                          {"limit", std::to_string(row(format).largest_side())},
                          {"width", std::to_string(width)},
                          {"height", std::to_string(height)}}});
}

// Each limit is the largest side that is both written and opened again here: one pixel more is
// refused by the encoder or gives a file that does not open. (Wide images: libvips writes a TIFF
// ten million rows tall ten times slower than one as wide; the height is tried below.)
TEST(FormatLimits, EachIsTheLargestSideWrittenAndReadBack) {
    TempDir dir;
    for (const ImageFormat& format : image_formats()) {
        if (!format.largest_side)
            continue;
        const int limit = format.largest_side();
        const fs::path at = dir / ("at" + std::string(format.output_extension()));
        format.save(black(limit, 2), output_file_at(at.string()), 80);
        EXPECT_NO_THROW(check_output_opens(format, at.string(), limit, 2, at)) << format.title;

        const fs::path beyond = dir / ("beyond" + std::string(format.output_extension()));
        bool refused = false;
        try {
            format.save(black(limit + 1, 2), output_file_at(beyond.string()), 80);
            check_output_opens(format, beyond.string(), limit + 1, 2, beyond);
        } catch (const std::exception&) {
            refused = true;
        }
        EXPECT_TRUE(refused) << format.title << " holds " << limit + 1 << " pixels";
    }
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

// What becomes of the file written between its encoder and its check.
struct Damage {
    const char* what;
    FailureKind kind;
    std::function<void(const ImageFormat&, const std::string& file)> apply;
};

const Damage DAMAGES[] = {
    {"head zeroed", FailureKind::output_does_not_open,
     [](const ImageFormat&, const std::string& file) {
         // Written through the name the writer got: the temporary file itself.
         FILE* out = std::fopen(file.c_str(), "r+b");
         ASSERT_NE(out, nullptr);
         const char zeros[32] = {};
         std::fwrite(zeros, 1, sizeof zeros, out);
         std::fclose(out);
     }},
    {"another size", FailureKind::output_opens_at_other_size,
     [](const ImageFormat& format, const std::string& file) {
         format.save(black(5, 3), output_file_at(file), 80);
     }},
};

class DamagedOutputs : public ConversionTest {
  protected:
    ~DamagedOutputs() override {
        _damage_written_outputs({});
        _simulate_file_system_without_links(false);
    }
};

// A file that does not open, or opens at another size, fails the file and is not placed: nothing
// is left beside the outputs, and the output it would have replaced stays as it was. Where the
// file system has no unnamed files, the hidden file it was written as goes too.
TEST_F(DamagedOutputs, AreNeitherPlacedNorLeftBehind) {
    const std::pair<const char*, const char*> cases[] = {
        {"jpg", "png"}, {"webp", "png"},  {"png", "jpg"},  {"avif", "png"},
        {"jxl", "png"}, {"keep", "tiff"}, {"keep", "gif"}, {"keep", "bmp"},
    };
    settings.set_mode("percent");
    settings.set_percent("50");
    settings.set_overwrite(true);
    for (const bool without_links : {false, true}) {
        _simulate_file_system_without_links(without_links);
        for (const auto& [out_format, source_format] : cases) {
            if (!written_here(out_format))
                continue;
            settings.set_out_format(out_format);
            const std::string name = std::string("a.") + source_format;
            save_as(source_format, gradient(40, 30), src / name);
            const std::string output = "a" + output_extension_for(settings, name);
            const ImageFormat& written =
                *format_for_extension(output_extension_for(settings, name));
            for (const Damage& damage : DAMAGES) {
                const std::string what = std::string(out_format) + " from " + source_format + ", " +
                                         damage.what + (without_links ? ", without links" : "");
                write_file(dst / output, "the earlier output");
                _damage_written_outputs(
                    [&](const std::string& file) { damage.apply(written, file); });
                try {
                    convert(name);
                    ADD_FAILURE() << what << ": converted";
                } catch (const FailureError& e) {
                    EXPECT_EQ(e.failure().kind, damage.kind) << what << ": " << e.what();
                    EXPECT_EQ(std::string(e.what()).find("/proc/"), std::string::npos) << what;
                    EXPECT_EQ(std::string(e.what()).find(".tolvane-"), std::string::npos) << what;
                }
                EXPECT_EQ(listing(dst.path()), output + "\n") << what;
                EXPECT_EQ(read_file(dst / output), "the earlier output") << what;
                _damage_written_outputs({});
            }
            // Undamaged, the same output is written and replaces the earlier one.
            ASSERT_EQ(convert(name), Outcome::ok) << out_format << " from " << source_format;
            EXPECT_EQ(load(dst / output).width(), 20) << out_format << " from " << source_format;
            fs::remove(dst / output);
            fs::remove(src / name);
        }
    }
}

}  // namespace
}  // namespace tolvane
