// The Windows build's two libraries on their own, as the core will use them: the libvips DLL (its
// C API, with the C++ binding compiled by our own toolchain) and the Exiv2 DLL. They catch a
// broken route before any suite of the program can: a DLL that does not load, a runtime
// mismatch, file names with accents mangled on their way to the file system, a format missing.
#include <gtest/gtest.h>
#include <exiv2/exiv2.hpp>
#include <vips/vips8>

#include <filesystem>
#include <string>

#include "platform/utf8_paths.h"
#include "test_support.h"

namespace {

using tolvane::platform::path_from_utf8;
using tolvane::platform::utf8_of;
using vips::VImage;

// A photo-like picture: smooth gradients in every band, which every encoder keeps closely.
VImage gradient(int width, int height) {
    const VImage xy = VImage::xyz(width, height);
    const VImage x = xy[0] * (255.0 / width);
    const VImage y = xy[1] * (255.0 / height);
    return x.bandjoin(y)
        .bandjoin((x + y) / 2)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The mean difference of two images' first bands, 0 to 255.
double mean_difference(const VImage& a, const VImage& b, int bands) {
    return (a.extract_band(0, VImage::option()->set("n", bands)) -
            b.extract_band(0, VImage::option()->set("n", bands)))
        .abs()
        .avg();
}

TEST(WindowsLibraries, ThumbnailAJpegInAFolderWithAccentsAndWriteEveryOutputFormat) {
    const tolvane::testing::TempDir scratch;
    const std::filesystem::path folder = scratch.path() / path_from_utf8("Été 2026");
    std::filesystem::create_directory(folder);
    const std::filesystem::path source = folder / path_from_utf8("plage à Sète.jpg");
    gradient(1920, 1200).jpegsave(utf8_of(source).c_str());
    // libvips took the UTF-8 name and the file system holds the same letters.
    ASSERT_TRUE(std::filesystem::is_regular_file(source));

    // Held in memory: the file is read once, in order, and each output takes the pixels again.
    const VImage thumbnail = VImage::thumbnail(utf8_of(source).c_str(), 480).copy_memory();
    ASSERT_EQ(thumbnail.width(), 480);
    ASSERT_EQ(thumbnail.height(), 300);
    // Transparent at the left edge, opaque at the right.
    const VImage alpha = (VImage::xyz(480, 300)[0] * (255.0 / 479)).cast(VIPS_FORMAT_UCHAR);
    const VImage transparent = thumbnail.bandjoin(alpha);

    const struct {
        const char* name;
        const char* loader;
        bool keeps_alpha;
    } outputs[] = {
        {"réduite.jpg", "jpegload", false},
        {"réduite.png", "pngload", true},
        {"réduite.webp", "webpload", true},
        {"réduite.avif", "heifload", true},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string path = utf8_of(folder / path_from_utf8(output.name));
        const VImage written = output.keeps_alpha ? transparent : thumbnail;
        written.write_to_file(path.c_str());

        const VImage back = VImage::new_from_file(path.c_str());
        EXPECT_STREQ(back.get_string("vips-loader"), output.loader);
        EXPECT_EQ(back.width(), 480);
        EXPECT_EQ(back.height(), 300);
        ASSERT_EQ(back.bands(), output.keeps_alpha ? 4 : 3);
        EXPECT_LT(mean_difference(back, written, 3), 6.0);
        if (output.keeps_alpha) {
            EXPECT_LE(back[3].min(), 8.0);
            EXPECT_GE(back[3].max(), 247.0);
        }
    }
}

TEST(WindowsLibraries, ALibvipsFailureReachesTheProgramAsAnExceptionWithTheLibrarysMessage) {
    const std::string junk = "not an image at all";
    try {
        VImage::new_from_buffer(junk.data(), junk.size(), "");
        FAIL() << "a buffer of text loaded as an image";
    } catch (const vips::VError& e) {
        EXPECT_NE(std::string(e.what()).find("buffer"), std::string::npos) << e.what();
    }
    vips_error_clear();
}

// A JPEG made by libvips, its EXIF written by Exiv2 in memory and read back: the two DLLs meet
// only in bytes, as in the core.
TEST(WindowsLibraries, Exiv2WritesAndReadsBackTheExifOfAJpegInMemory) {
    void* bytes = nullptr;
    size_t size = 0;
    gradient(64, 48).write_to_buffer(".jpg", &bytes, &size);
    auto image =
        Exiv2::ImageFactory::open(static_cast<const Exiv2::byte*>(bytes), static_cast<long>(size));
    g_free(bytes);
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = "Tolvane on Windows";
    image->setExifData(exif);
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(io.size());
    auto again = Exiv2::ImageFactory::open(written.pData_, written.size_);
    again->readMetadata();
    EXPECT_EQ(again->exifData()["Exif.Image.Artist"].toString(), "Tolvane on Windows");
    EXPECT_EQ(again->pixelWidth(), 64);
}

// The program catches what the core's Exiv2 calls throw; a thrown type that only the DLL knows,
// or an unwinder that cannot cross the DLL, would end the process instead.
TEST(WindowsLibraries, AnExiv2ErrorThrownInsideTheDllIsCaughtInTheProgram) {
    const std::string junk = "not an image at all";
    const auto* data = reinterpret_cast<const Exiv2::byte*>(junk.data());
    EXPECT_THROW(Exiv2::ImageFactory::open(data, static_cast<long>(junk.size())), Exiv2::Error);
    try {
        Exiv2::ImageFactory::open(data, static_cast<long>(junk.size()));
        FAIL() << "text opened as an image";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
