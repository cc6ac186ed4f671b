#include "core/output_name.h"
#include "core/batch_run.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(OutputName, SplitsBaseAndExtension) {
    const struct {
        const char* name;
        const char* base;
        const char* extension;
    } cases[] = {
        {"photo.JPEG", "photo", ".JPEG"}, {"a.b.png", "a.b", ".png"}, {".png", ".png", ""},
        {"..png", "..png", ""},           {".a.png", ".a", ".png"},   {"noext", "noext", ""},
        {"trailing.", "trailing", "."},
    };
    for (const auto& c : cases) {
        const NameParts parts = split_name(c.name);
        EXPECT_EQ(parts.base, c.base) << c.name;
        EXPECT_EQ(parts.extension, c.extension) << c.name;
    }
}

TEST(OutputName, FormsBaseSuffixAndTargetExtension) {
    const struct {
        const char* name;
        const char* suffix;
        const char* format;
        const char* expected;
        const char* extension;
    } cases[] = {
        {"photo.JPEG", "  _web ", "keep", "photo_web.jpg", ".jpg"},
        {"Photo.PNG", "", "keep", "Photo.png", ".png"},
        {"scan.TIFF", "", "keep", "scan.tiff", ".tiff"},
        {"a.png", "", "jpg", "a.jpg", ".jpg"},
        {"a.jpg", "-small", "webp", "a-small.webp", ".webp"},
        {"a.gif", "", "png", "a.png", ".png"},
        {".png", "", "keep", ".png", ""},  // no extension: the name is all base
        {".png", "_x", "jpg", ".png_x.jpg", ".jpg"},
        // A suffix that looks like an extension does not choose the encoder.
        {".png", ".gif", "keep", ".png.gif", ""},
        {"a.png", "_v1.2", "jpg", "a_v1.2.jpg", ".jpg"},
    };
    for (const auto& c : cases) {
        const OutputName out = output_name(c.name, c.suffix, c.format);
        EXPECT_EQ(out.file, c.expected) << c.name;
        EXPECT_EQ(out.extension, c.extension) << c.name;
    }
}

TEST(OutputName, SourcesThatCouldShareAnOutputShareAKey) {
    EXPECT_EQ(output_collision_key("a.png"), output_collision_key("A.jpg"));
    EXPECT_EQ(output_collision_key("Photo.webp"), output_collision_key("photo.TIFF"));
    EXPECT_NE(output_collision_key("a.png"), output_collision_key("a.b.png"));
    EXPECT_NE(output_collision_key("a.png"), output_collision_key("ab.png"));
}

TEST(OutputName, ChoosesSourcesByExtensionInAnyCase) {
    for (const char* name : {"A.PNG", "b.Jpeg", "c.jpg", "d.bmp", "e.WebP", "f.tiff", "g.GIF"}) {
        EXPECT_TRUE(has_image_extension(name)) << name;
    }
    for (const char* name : {"c.tif", "notes.txt", "png", "a.png.bak", "a.svg", "jpeg"}) {
        EXPECT_FALSE(has_image_extension(name)) << name;
    }
}

}  // namespace
}  // namespace tolvane
