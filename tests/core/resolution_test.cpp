// A chosen resolution in dots per inch: read from its text, written where each format holds it
// (JFIF in JPEG, pHYs in PNG, the TIFF tags, EXIF in WebP), agreed with by the metadata kept and
// told by the preview; empty, every output is written as without it.
#include "core/image_conversion.h"
#include "core/preview.h"

#include "fixtures.h"

#include <gtest/gtest.h>
#include <exiv2/exiv2.hpp>

namespace tolvane {
namespace {

using namespace tolvane::testing;
using vips::VImage;

// The JFIF density of a JPEG's first segment: unit (1 for inches) and both axes; all 0 without one.
struct Jfif {
    int unit = 0;
    int x = 0;
    int y = 0;
};

// Reads fixed offsets: two marker bytes open the file, then FF E0 at 2 and 3, a length at 4 and 5,
// the name at 6 to 10 and the density from 13. A JFIF segment that is not the first one is
// therefore not found and gives all zeros.
Jfif jfif_of(const std::string& jpeg) {
    // Goes through unsigned char because a plain char may be signed, and 0xFF would then compare
    // as -1.
    const auto byte = [&](size_t at) { return int(static_cast<unsigned char>(jpeg.at(at))); };
    // The size is tested first, so no later at() can throw on a short or empty file. The count of
    // 5 takes in the zero byte that ends the name, which a plain C string comparison would drop.
    if (jpeg.size() < 20 || byte(2) != 0xFF || byte(3) != 0xE0 || jpeg.compare(6, 5, "JFIF\0", 5))
        return {};
    // Both axes are big-endian 16-bit numbers: 300 is stored as 01 2C, and 1 << 8 | 44 gives 300.
    return {byte(13), byte(14) << 8 | byte(15), byte(16) << 8 | byte(17)};
}

// The preview hands over its encoded file as Bytes while read_file gives a string, so this copies
// into a string and leaves the parsing in one place.
Jfif jfif_of(const Bytes& jpeg) {
    return jfif_of(std::string(jpeg.begin(), jpeg.end()));
}

// The EXIF resolution of a file in dots per inch, 0 when it states none or in another unit.
double exif_dpi(const fs::path& path, const char* key = "Exif.Image.XResolution") {
    const auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto value = exif.findKey(Exiv2::ExifKey(key));
    const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    // Both iterators are compared with end() before unit is dereferenced. Unit 2 is inches in
    // EXIF; a value in centimetres gives 0 rather than being converted.
    if (value == exif.end() || unit == exif.end() || unit->toLong() != 2)
        return 0;
    return value->toFloat();
}

// Each test gets a new fixture, so folders and settings are not shared between tests. Within one
// test the settings persist, and a loop pass changes just what it sets again.
class Resolution : public ::testing::Test {
  protected:
    Resolution() {
        // The tests convert the same source to the same output name several times, so later passes
        // must be able to replace the earlier file.
        settings.set_overwrite(true);
        settings.set_mode("none");
    }

    Outcome convert(const std::string& name) {
        return _process_one(settings, src.str(), dst.str(), name);
    }

    TempDir src;
    TempDir dst;
    JobSettings settings;
};

TEST_F(Resolution, ItsTextReadsAsAWholeNumberFromOneToTenThousand) {
    // Blanks around the number and a leading plus are accepted, and a fraction is cut off, not
    // rounded: 299.9 reads as 299.
    const std::pair<const char*, int> read[] = {{"300", 300},     {" 72 ", 72},   {"1", 1},
                                                {"10000", 10000}, {"299.9", 299}, {"+96", 96}};
    for (const auto& [text, dpi] : read)
        EXPECT_EQ(parse_dpi(text), dpi) << text;
    // Both sides of the range are here, 0 and 10001, and 0.5, which has no whole part. "3OO" is
    // spelt with the letter O, so digits followed by other text are refused too.
    for (const char* text : {"0", "-72", "10001", "0.5", "dpi", "", "3OO", "1e9"}) {
        try {
            parse_dpi(text);
            ADD_FAILURE() << text;
        } catch (const InvalidSetting& e) {
            EXPECT_EQ(e.failure().kind, FailureKind::not_a_dpi) << text;
        }
    }
    // parse_dpi throws on an empty text, but in the settings a blank text means that no resolution
    // is chosen, so has_dpi must be false before and after parsing.
    JobSettings blank;
    for (const char* text : {"", "  "}) {
        blank.set_dpi(text);
        EXPECT_FALSE(blank.has_dpi()) << '"' << text << '"';
        EXPECT_FALSE(blank.parsed().has_dpi) << '"' << text << '"';
    }
}

TEST_F(Resolution, EachFormatThatHoldsOneStatesTheChosenResolution) {
    gradient(40, 30).jpegsave((src / "a.jpg").string().c_str());
    gradient(40, 30).tiffsave((src / "t.tiff").string().c_str());
    for (const int dpi : {72, 300, 10000}) {
        settings.set_dpi(std::to_string(dpi));
        const std::string what = std::to_string(dpi) + " dpi";

        settings.set_out_format("jpg");
        ASSERT_EQ(convert("a.jpg"), Outcome::ok) << what;
        const Jfif jfif = jfif_of(read_file(dst / "a.jpg"));
        EXPECT_EQ(jfif.unit, 1) << what;
        EXPECT_EQ(jfif.x, dpi) << what;
        EXPECT_EQ(jfif.y, dpi) << what;

        // In pixels per metre, which rounds.
        settings.set_out_format("png");
        ASSERT_EQ(convert("a.jpg"), Outcome::ok) << what;
        const VImage png = load(dst / "a.png");
        // xres is in pixels per millimetre, hence 25.4. At 72 dpi the exact 2834.65 pixels per
        // metre is stored as 2835, which reads back as 72.009; cutting it to 2834 would give 71.98
        // and fail. Rounding can cost up to 0.0127 dpi, so another value added to the loop may
        // need a wider tolerance.
        EXPECT_NEAR(png.xres() * 25.4, dpi, 0.01) << what;
        EXPECT_NEAR(png.yres() * 25.4, dpi, 0.01) << what;

        settings.set_out_format("webp");
        ASSERT_EQ(convert("a.jpg"), Outcome::ok) << what;
        EXPECT_DOUBLE_EQ(exif_dpi(dst / "a.webp"), dpi) << what;
        EXPECT_DOUBLE_EQ(exif_dpi(dst / "a.webp", "Exif.Image.YResolution"), dpi) << what;

        // Per inch, as it was given; the encoder keeps a float of it.
        settings.set_out_format("keep");
        ASSERT_EQ(convert("t.tiff"), Outcome::ok) << what;
        const VImage tiff = load(dst / "t.tiff");
        EXPECT_EQ(tiff.get_string("resolution-unit"), std::string("in")) << what;
        // The tolerance is relative because a float's rounding error grows with the value: 0.001
        // at 10000 dpi, 0.00003 at 300.
        EXPECT_NEAR(tiff.xres() * 25.4, dpi, dpi * 1e-7) << what;
        EXPECT_NEAR(tiff.yres() * 25.4, dpi, dpi * 1e-7) << what;
    }
}

TEST_F(Resolution, LeftEmptyEveryOutputIsWrittenAsWithoutTheSetting) {
    gradient(40, 30).jpegsave((src / "a.jpg").string().c_str());
    gradient(40, 30).tiffsave((src / "t.tiff").string().c_str());
    const std::pair<const char*, const char*> outputs[] = {
        {"jpg", "a.jpg"}, {"png", "a.png"}, {"webp", "a.webp"}, {"keep", "t.tiff"}};
    for (const auto& [format, output] : outputs) {
        const std::string source = std::string(format) == "keep" ? "t.tiff" : "a.jpg";
        JobSettings untouched;
        untouched.set_mode("none");
        untouched.set_out_format(format);
        ASSERT_EQ(_process_one(untouched, src.str(), dst.str(), source), Outcome::ok) << output;
        const std::string before = read_file(dst / output);
        // Removed so that the bytes compared below come from the conversion with the emptied
        // setting, not from this one.
        fs::remove(dst / output);
        for (const char* text : {"", "  "}) {
            settings.set_out_format(format);
            settings.set_dpi("300");  // a value set, then emptied
            settings.set_dpi(text);
            ASSERT_EQ(convert(source), Outcome::ok) << output;
            EXPECT_EQ(read_file(dst / output), before) << output << " '" << text << "'";
        }
    }
}

TEST_F(Resolution, KeptMetadataStatesTheChosenResolutionToo) {
    // Stripped so that the EXIF fields set below are the ones the source starts with.
    gradient(40, 30).jpegsave((src / "a.jpg").string().c_str(),
                              VImage::option()->set("strip", true));
    {
        const auto image = Exiv2::ImageFactory::open((src / "a.jpg").string());
        image->readMetadata();
        image->exifData()["Exif.Image.Make"] = "Tolvane Test Camera";
        image->exifData()["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
        image->exifData()["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
        // The cast gives the tag its 16-bit type, and 2 makes the 72 above count as dots per inch,
        // which exif_dpi requires.
        image->exifData()["Exif.Image.ResolutionUnit"] = uint16_t(2);
        image->writeMetadata();
    }
    settings.set_metadata("keep");
    settings.set_dpi("300");
    for (const char* format : {"jpg", "png", "webp"}) {
        settings.set_out_format(format);
        ASSERT_EQ(convert("a.jpg"), Outcome::ok) << format;
        const fs::path output = dst / (std::string("a.") + format);
        EXPECT_DOUBLE_EQ(exif_dpi(output), 300) << format;
        EXPECT_DOUBLE_EQ(exif_dpi(output, "Exif.Image.YResolution"), 300) << format;
    }
    // The png and webp passes wrote to other names, so a.jpg is still the output of the first
    // pass.
    EXPECT_EQ(jfif_of(read_file(dst / "a.jpg")).x, 300);
    // Without a chosen one, the source's stays.
    settings.set_dpi("");
    settings.set_out_format("jpg");
    ASSERT_EQ(convert("a.jpg"), Outcome::ok);
    EXPECT_DOUBLE_EQ(exif_dpi(dst / "a.jpg"), 72);
}

TEST_F(Resolution, ATextThatDoesNotReadFailsTheFileAndWritesNothing) {
    gradient(40, 30).jpegsave((src / "a.jpg").string().c_str());
    settings.set_out_format("png");
    for (const char* text : {"0", "high", "20000"}) {
        // Outside the try on purpose: the setter takes an unreadable text without complaint, and
        // the error is expected from the conversion.
        settings.set_dpi(text);
        try {
            convert("a.jpg");
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            const Failure failure = conversion_failure(e);
            EXPECT_EQ(failure.kind, FailureKind::not_a_dpi) << text;
            // The failure carries the text as it was typed, for use in a message.
            EXPECT_EQ(failure.values.at("text"), text);
        }
        // An empty listing also rules out a partly written output.
        EXPECT_EQ(listing(dst.path()), "") << text;
    }
}

TEST_F(Resolution, ThePreviewTellsItAndEncodesIt) {
    gradient(40, 30).jpegsave((src / "a.jpg").string().c_str());
    settings.set_out_format("jpg");
    PreviewCache cache;
    // A change of quality alone encodes the kept pixels again; a change of resolution renders anew.
    const std::pair<int, int> renders[] = {{300, 85}, {300, 60}, {72, 60}, {0, 60}};
    for (const auto& [dpi, quality] : renders) {
        settings.set_dpi(dpi > 0 ? std::to_string(dpi) : "");
        settings.set_quality(quality);
        const PreviewResult result = render_preview(settings, src.str(), "a.jpg", nullptr, nullptr,
                                                    PreviewDisplay::with_pixels, &cache);
        ASSERT_TRUE(result.ok()) << dpi;
        EXPECT_EQ(result.dpi, dpi);
        if (dpi > 0) {
            EXPECT_EQ(jfif_of(result.encoded).x, dpi);
        }
        // What a render of its own, from nothing kept, encodes.
        EXPECT_EQ(result.encoded, render_preview(settings, src.str(), "a.jpg").encoded) << dpi;
    }
    // The one hit is 300 dpi at quality 60. More would mean pixels reused across resolutions, none
    // that a quality change renders again.
    EXPECT_EQ(cache.hits(), 1u);
    // Unlike the conversion, which throws, the preview returns the failure in its result, so no
    // try is needed here.
    settings.set_dpi("none");
    const PreviewResult failed = render_preview(settings, src.str(), "a.jpg");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure->kind, FailureKind::not_a_dpi);
}

}  // namespace
}  // namespace tolvane
