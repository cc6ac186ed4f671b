#include "core/writing/output_name.h"
#include "core/batch_run.h"
#include "core/text_rules.h"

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

TEST(OutputName, TrimsEveryUnicodeBlankAroundTheText) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {" \t_web\r\n", "_web"},
        {"\u00A0_web\u3000", "_web"},          // no-break and ideographic spaces
        {"\u2003x\u2009y\u202F", "x\u2009y"},  // em, thin and narrow no-break spaces
        {"\u0085\v\u2028x\u2029", "x"},        // next line, vertical tab, line and paragraph
        {"\u3000\u00A0 ", ""},
        {"\u200Bx", "\u200Bx"},          // a zero-width space is not a blank
        {"\xFF a \xFE", "\xFF a \xFE"},  // bytes that are not UTF-8 stay
        {" \xC3", "\xC3"},               // nor does a cut character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_blanks(c.text), c.trimmed) << c.text;
    }
}

TEST(OutputName, FoldsCaseWhereNamesCouldMeet) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Photo", "PHOTO", true},
        {"ÉTÉ", "été", true},
        {"e\u0301te\u0301", "\u00C9T\u00C9", true},  // decomposed and composed accents
        {"Straße", "STRASSE", true},
        {"Șa Ță", "șa ță", true},
        {"ẶNH", "ặnh", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
        {"A\xFF", "a\xFF", true},  // not UTF-8: ASCII letters still fold
        {"a", "b", false},
        {"été", "ete", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(OutputName, SourcesThatCouldShareAnOutputShareAKey) {
    EXPECT_EQ(output_collision_key("a.png"), output_collision_key("A.jpg"));
    EXPECT_EQ(output_collision_key("Photo.webp"), output_collision_key("photo.TIFF"));
    EXPECT_NE(output_collision_key("a.png"), output_collision_key("a.b.png"));
    EXPECT_NE(output_collision_key("a.png"), output_collision_key("ab.png"));
    // Case beyond ASCII, and accents composed or not, as file systems that ignore case see them.
    EXPECT_EQ(output_collision_key("Été.png"), output_collision_key("éTÉ.jpg"));
    EXPECT_EQ(output_collision_key("Ștefan.png"), output_collision_key("ștefan.gif"));
    EXPECT_EQ(output_collision_key("e\u0301.png"), output_collision_key("\u00C9.jpg"));
    // Within a subfolder, its name is part of the key; dots in folder names are not extensions.
    EXPECT_EQ(output_collision_key("Trip/a.png"), output_collision_key("trip/A.jpg"));
    EXPECT_NE(output_collision_key("x/a.png"), output_collision_key("y/a.png"));
    EXPECT_NE(output_collision_key("x/a.png"), output_collision_key("a.png"));
    EXPECT_NE(output_collision_key("v1.2/a.png"), output_collision_key("v1/a.png"));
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
