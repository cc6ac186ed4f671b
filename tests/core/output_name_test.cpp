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
    } cases[] = {
        {"photo.JPEG", "  _web ", "keep", "photo_web.jpg"},
        {"Photo.PNG", "", "keep", "Photo.png"},
        {"scan.TIFF", "", "keep", "scan.tiff"},
        {"a.png", "", "jpg", "a.jpg"},
        {"a.jpg", "-small", "webp", "a-small.webp"},
        {"a.gif", "", "png", "a.png"},
        {".png", "", "keep", ".png"},  // no extension: the name is all base
        {".png", "_x", "jpg", ".png_x.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_file_name(c.name, c.suffix, c.format), c.expected) << c.name;
    }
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
