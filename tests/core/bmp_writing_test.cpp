// BMP outputs: the files ImageMagick wrote for the program before, byte for byte, and pixels that
// read back as they were written.

#include "core/formats.h"
#include "core/formats/own_output.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::testing {
namespace {

using vips::VImage;

// Encodes small generated images with the program's own "bmp" format and holds the bytes to two
// standards. One test compares them with what libvips' magicksave makes of the same image; the
// other looks at header fields and loads the file again. Both take a gradient as it is and with a
// fourth band from with_alpha, so each meets both pixel layouts.
Bytes bmp_of(const VImage& image) {
    return format_named("bmp")->save_to_memory(image, 0);
}

VImage with_alpha(const VImage& rgb) {
    // Alpha follows the row number y as 41 * y + 3: 3, 44, 85 for three rows, so rows stored in
    // the wrong order show in this band too.
    const VImage alpha =
        (VImage::xyz(rgb.width(), rgb.height()).extract_band(1) * 41 + 3).cast(VIPS_FORMAT_UCHAR);
    return rgb.bandjoin(alpha).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

TEST(BmpWriting, WritesTheBytesImageMagickWrote) {
    ensure_vips_started();
    if (vips_type_find("VipsOperation", "magicksave_buffer") == 0)
        GTEST_SKIP() << "libvips' magicksave is the reference";
    for (const VImage& image : {gradient(37, 23), with_alpha(gradient(6, 5))}) {
        SCOPED_TRACE(image.bands());
        VipsBlob* blob = image.magicksave_buffer(VImage::option()->set("format", "bmp"));
        size_t size = 0;
        const auto* data = static_cast<const unsigned char*>(vips_blob_get(blob, &size));
        // Copied out before the unref below, which gives up the blob that owns the data.
        const Bytes theirs(data, data + size);
        vips_area_unref(VIPS_AREA(blob));
        EXPECT_EQ(bmp_of(image), theirs);
    }
}

TEST(BmpWriting, PixelsReadBackAsWrittenWhateverTheRowPadding) {
    const TempDir dir;
    // Rows of 24-bit pixels take 3, 6, 9, 12 and 15 bytes, padded to a multiple of four by 1, 2,
    // 3, 0 and 1.
    for (int width = 1; width <= 5; ++width) {
        for (const VImage& image : {gradient(width, 3), with_alpha(gradient(width, 3))}) {
            SCOPED_TRACE(std::to_string(width) + " pixels wide, " + std::to_string(image.bands()) +
                         " bands");
            const Bytes file = bmp_of(image);
            // A V5 header, rows from the bottom, 24-bit BI_RGB or 32-bit BI_BITFIELDS pixels.
            ASSERT_GE(file.size(), 54u);
            EXPECT_EQ(file[14], 124);
            EXPECT_EQ(file[28], image.bands() * 8);
            EXPECT_EQ(file[30], image.bands() == 4 ? 3 : 0);
            write_file(dir / "out.bmp", std::string(file.begin(), file.end()));
            const VImage back = load(dir / "out.bmp");
            ASSERT_EQ(back.bands(), image.bands());
            EXPECT_EQ((back.cast(VIPS_FORMAT_INT) - image.cast(VIPS_FORMAT_INT)).abs().max(), 0);
        }
    }
}

}  // namespace
}  // namespace tolvane::testing
