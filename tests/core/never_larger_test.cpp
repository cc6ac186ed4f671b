// "Never larger than the source": an output that would have more bytes than its source becomes the
// source's own bytes where they are the same kind of file, and is told as larger where they are
// not; off, every output is as encoded.
#include "core/image_conversion.h"
#include "core/run/file_plan.h"
#include "core/writing/output_writer.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// Noise costs many bytes at a high quality and few at a low one: a source written at quality 10
// comes out larger at 95 at any size near its own.
VImage noise(int width, int height) {
    ensure_vips_started();
    const auto band = [&] {
        return VImage::gaussnoise(width, height,
                                  VImage::option()->set("mean", 128.0)->set("sigma", 50.0));
    };
    return band()
        .bandjoin(band())
        .bandjoin(band())
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void save_jpeg(const VImage& image, const fs::path& path, int quality) {
    image.jpegsave(path.string().c_str(), VImage::option()->set("Q", quality)->set("strip", true));
}

class NeverLarger : public ::testing::Test {
  protected:
    NeverLarger() {
        settings.set_overwrite(true);
        settings.set_quality(95);
        settings.set_mode("none");
        settings.set_metadata("keep");
        settings.set_never_larger(true);
    }
    ~NeverLarger() override { _damage_written_outputs({}); }

    // Converts `name`, telling whether the output came out larger than its source.
    Outcome convert(const std::string& name, bool& larger) {
        larger = false;
        return _process_one(plan_file(settings.parsed(), src.str(), dst.str(), name),
                            ErrorText::own, nullptr, nullptr, nullptr, nullptr, nullptr, &larger);
    }

    TempDir src;
    TempDir dst;
    JobSettings settings;
};

TEST_F(NeverLarger, OnlyTheSameKindOfFileAtTheSameSizeBecomesItsSource) {
    const VImage pixels = noise(200, 150);
    save_jpeg(pixels, src / "s.jpg", 10);
    save_jpeg(pixels, src / "u.JPG", 10);
    save_jpeg(pixels, src / "v.jpeg", 10);
    save_jpeg(pixels, src / "fine.jpg", 100);
    // Stored sideways: upright it is 150 x 200, as the output is.
    VImage turned = pixels.copy();
    turned.set("orientation", 6);
    turned.jpegsave((src / "turned.jpg").string().c_str(), VImage::option()->set("Q", 10));
    const struct {
        const char* what;
        const char* source;
        const char* output;
        const char* format;
        const char* mode;
        const char* metadata;
        const char* dpi;
        bool never_larger;
        bool copied;
        bool larger;
    } cases[] = {
        {"same kind", "s.jpg", "s.jpg", "jpg", "none", "keep", "", true, true, false},
        {"extension in capitals", "u.JPG", "u.jpg", "jpg", "none", "keep", "", true, true, false},
        {"format kept", "s.jpg", "s.jpg", "keep", "none", "keep", "", true, true, false},
        {"a canvas of its size", "s.jpg", "s.jpg", "jpg", "pad", "keep", "", true, true, false},
        {"turned upright", "turned.jpg", "turned.jpg", "jpg", "none", "keep", "", true, true,
         false},
        {"another extension", "v.jpeg", "v.jpg", "jpg", "none", "keep", "", true, false, true},
        {"another format", "s.jpg", "s.png", "png", "none", "keep", "", true, false, true},
        {"a smaller size", "s.jpg", "s.jpg", "jpg", "percent", "keep", "", true, false, true},
        {"metadata stripped", "s.jpg", "s.jpg", "jpg", "none", "strip", "", true, false, true},
        {"location dropped", "s.jpg", "s.jpg", "jpg", "none", "keep-no-location", "", true, false,
         true},
        {"a resolution chosen", "s.jpg", "s.jpg", "jpg", "none", "keep", "300", true, false, true},
        {"smaller than its source", "fine.jpg", "fine.jpg", "jpg", "none", "keep", "", true, false,
         false},
        {"off", "s.jpg", "s.jpg", "jpg", "none", "keep", "", false, false, false},
    };
    settings.set_exact_width("200");
    settings.set_exact_height("150");
    settings.set_percent("90");
    for (const auto& c : cases) {
        settings.set_out_format(c.format);
        settings.set_mode(c.mode);
        settings.set_metadata(c.metadata);
        settings.set_dpi(c.dpi);
        settings.set_never_larger(c.never_larger);
        bool larger = true;
        ASSERT_EQ(convert(c.source, larger), Outcome::ok) << c.what;
        const std::string source = read_file(src / c.source);
        const std::string output = read_file(dst / c.output);
        EXPECT_EQ(output == source, c.copied) << c.what;
        EXPECT_EQ(larger, c.larger) << c.what;
        // Told as larger exactly when it is, with the option on.
        EXPECT_EQ(c.never_larger && output.size() > source.size(), c.larger) << c.what;
        EXPECT_FALSE(has_temporary_files(dst.path())) << c.what;
        fs::remove(dst / c.output);
    }
}

TEST_F(NeverLarger, TheCopyIsOfTheFileOpenedEvenWhenItsNameNowLeadsElsewhere) {
    save_jpeg(noise(120, 90), src / "s.jpg", 10);
    const std::string opened = read_file(src / "s.jpg");
    save_jpeg(noise(60, 40), src / "other.jpg", 10);
    const FilePlan plan = plan_file(settings.parsed(), src.str(), dst.str(), "s.jpg");
    bool larger = true;
    {
        Rendering rendering(plan);
        std::error_code ec;
        fs::rename(src / "other.jpg", src / "s.jpg", ec);
        if (ec)
            GTEST_SKIP() << "this system keeps the name of a file open for reading: "
                         << ec.message();
        ASSERT_EQ(write_rendering(rendering, plan, nullptr, &larger), Outcome::ok);
    }
    EXPECT_FALSE(larger);
    EXPECT_EQ(read_file(dst / "s.jpg"), opened);
}

TEST_F(NeverLarger, ASourceCutShortBeforeItsCopyFailsAndLeavesNothing) {
    save_jpeg(noise(120, 90), src / "s.jpg", 10);
    const uintmax_t whole = fs::file_size(src / "s.jpg");
    // Once the output is encoded, before the copy reads the source.
    _damage_written_outputs([&](const std::string&) { fs::resize_file(src / "s.jpg", whole / 2); });
    bool larger = false;
    try {
        convert("s.jpg", larger);
        ADD_FAILURE() << "a source read short was copied";
    } catch (const FailureError& e) {
        EXPECT_EQ(e.failure().kind, FailureKind::source_changed_in_copy);
    }
    EXPECT_EQ(listing(dst.path()), "");
}

}  // namespace
}  // namespace tolvane
