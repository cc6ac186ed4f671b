/*
 * Brings decoded images to the 8-bit sRGB forms the encoders take and strips their metadata. The
 * conversions to sRGB rest on to_srgb8, which hands back an image already in that form as it is;
 * the others add alpha, flatten it or drop the profile around that call. Fields are removed only
 * from copies, so the caller's image keeps its own.
 */
#include "pixel_formats.h"

#include "core/formats/resolution.h"

#include <string>
#include <vector>

namespace tolvane {
namespace {

constexpr const char* kProfileField = "icc-profile-data";

bool is_srgb8(const vips::VImage& img) {
    return img.format() == VIPS_FORMAT_UCHAR && (img.bands() == 3 || img.bands() == 4) &&
           img.interpretation() == VIPS_INTERPRETATION_sRGB;
}

// Copies before removing, since a VImage is a shared handle and other holders would lose the field
// too; an image without the field is spared the copy.
vips::VImage without_field(vips::VImage img, const char* field) {
    if (img.get_typeof(field) == 0)
        return img;
    img = img.copy();
    img.remove(field);
    return img;
}

}  // namespace

vips::VImage to_srgb8(const vips::VImage& img) {
    if (is_srgb8(img))
        return img;
    vips::VImage out;
    const int colour_bands = img.bands() - (img.has_alpha() ? 1 : 0);
    if (img.interpretation() == VIPS_INTERPRETATION_CMYK) {
        // The embedded profile when there is one, a generic CMYK profile otherwise; the result
        // carries the sRGB profile.
        out = img.icc_transform(
            "srgb", vips::VImage::option()->set("embedded", true)->set("input_profile", "cmyk"));
    } else {
        VipsInterpretation from = img.interpretation();
        // When libvips cannot convert from the image's interpretation, the source space is picked
        // from the colour bands and sample format: one 16-bit band is taken as GREY16, three 8-bit
        // bands as sRGB.
        if (!vips_colourspace_issupported(img.get_image())) {
            from = colour_bands < 3
                       ? (img.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_GREY16
                                                             : VIPS_INTERPRETATION_B_W)
                       : (img.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16
                                                             : VIPS_INTERPRETATION_sRGB);
        }
        out = img.colourspace(VIPS_INTERPRETATION_sRGB,
                              vips::VImage::option()->set("source_space", from));
        // Judged by the bands counted before the conversion, as `out` has three colour bands by
        // now.
        if (colour_bands < 3)
            out = without_field(out, kProfileField);
    }
    if (out.format() != VIPS_FORMAT_UCHAR)
        out = out.cast(VIPS_FORMAT_UCHAR);
    return out;
}

vips::VImage to_srgba8(const vips::VImage& img) {
    vips::VImage out = to_srgb8(img);
    // Added after the conversion, when 255 means opaque whatever the depth of the source.
    return out.has_alpha() ? out : out.bandjoin_const({255});
}

// A channel of 200 with alpha 128 over a background of 255 gives (255 * 127 + 200 * 128) / 255,
// about 227.
vips::VImage flatten_on(const vips::VImage& img, Rgb background) {
    const vips::VImage rgb = to_srgb8(img);
    if (!rgb.has_alpha())
        return rgb;
    return rgb
        .flatten(vips::VImage::option()->set(
            "background",
            std::vector<double>{double(background.r), double(background.g), double(background.b)}))
        .cast(VIPS_FORMAT_UCHAR);
}

vips::VImage keep_only_colour_profile(const vips::VImage& img) {
    vips::VImage out = img.copy();
    // The list is a separate copy of the names, so removing fields while walking it is fine; it
    // ends with a null and is ours to free.
    char** fields = vips_image_get_fields(out.get_image());
    for (char** field = fields; *field; ++field) {
        // Only metadata can be removed; the image's own properties (size, format) stay.
        // A chosen resolution is no metadata of the source's (see resolution.h).
        if (std::string(*field) != kProfileField && std::string(*field) != CHOSEN_DPI_FIELD)
            out.remove(*field);
    }
    g_strfreev(fields);
    return out;
}

vips::VImage to_srgb_without_profile(const vips::VImage& img) {
    vips::VImage out = img;
    const int colour_bands = out.bands() - (out.has_alpha() ? 1 : 0);
    // The profile has to be applied before it is dropped, or its colours would be read as plain
    // sRGB. Grey and CMYK are left to to_srgb8, which has its own handling for them.
    if (out.get_typeof(kProfileField) != 0 && colour_bands == 3) {
        out = out.icc_transform("srgb", vips::VImage::option()->set("embedded", true));
    }
    return without_field(to_srgb8(out), kProfileField);
}

}  // namespace tolvane
