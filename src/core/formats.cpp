/*
 * Builds the table of image formats once and answers the lookups on it by walking its rows in
 * order. The pointers handed out point into that static table, so they stay valid and callers
 * never free them. Rows with source false take part in the lookups by name and by extension, but
 * not in the content check, the accepted extensions or the titles.
 */
#include "formats.h"

#include "core/formats/rows.h"
#include "core/text_rules.h"

#include <algorithm>

namespace tolvane {

// The first call builds the rows and, through bmp_format(), registers the BMP loader.
const std::vector<ImageFormat>& image_formats() {
    // The sources in the order of the accepted extensions, then the formats only written.
    static const std::vector<ImageFormat> formats = {
        png_format(),  jpeg_format(), bmp_format(),  webp_format(),
        tiff_format(), gif_format(),  avif_format(), jxl_format(),
    };
    return formats;
}

std::vector<const ImageFormat*> output_choices() {
    std::vector<const ImageFormat*> choices;
    for (const ImageFormat& format : image_formats()) {
        if (format.choice > 0 && (!format.encoder_available || format.encoder_available()))
            choices.push_back(&format);
    }
    // Table order is not choice order: AVIF has choice 4 but stands seventh in the table.
    std::sort(choices.begin(), choices.end(),
              [](const ImageFormat* a, const ImageFormat* b) { return a->choice < b->choice; });
    return choices;
}

const std::vector<std::string_view>& accepted_extensions() {
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> all;
        for (const ImageFormat& format : image_formats()) {
            if (format.source)
                all.insert(all.end(), format.extensions.begin(), format.extensions.end());
        }
        return all;
    }();
    return extensions;
}

std::string image_extension(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (std::string_view ext : accepted_extensions()) {
        // The size test keeps the subtraction from wrapping on names shorter than the extension.
        // "Photo.JPEG" gives ".jpeg".
        if (lower.size() >= ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            return std::string(ext);
        }
    }
    return {};
}

const ImageFormat* format_named(std::string_view name) {
    for (const ImageFormat& format : image_formats()) {
        if (format.name == name)
            return &format;
    }
    return nullptr;
}

// Finds ".avif" too, which image_extension does not accept.
const ImageFormat* format_for_extension(std::string_view extension) {
    for (const ImageFormat& format : image_formats()) {
        if (std::find(format.extensions.begin(), format.extensions.end(), extension) !=
            format.extensions.end()) {
            return &format;
        }
    }
    return nullptr;
}

const ImageFormat* format_of_content(const Bytes& head) {
    // The signatures are fixed prefixes no two formats share, so the order of the rows is free.
    for (const ImageFormat& format : image_formats()) {
        // source is tested first because a format only written leaves signature null, and calling
        // it would crash.
        if (format.source && format.signature(head))
            return &format;
    }
    return nullptr;
}

SourceTitles source_titles() {
    std::vector<std::string_view> sources;
    for (const ImageFormat& format : image_formats()) {
        if (format.source)
            sources.push_back(format.title);
    }
    SourceTitles titles;
    // Written as i + 1 because size() - 1 would wrap on an empty list.
    for (size_t i = 0; i + 1 < sources.size(); ++i)
        titles.but_last += (i > 0 ? ", " : "") + std::string(sources[i]);
    if (!sources.empty())
        titles.last = sources.back();
    return titles;
}

std::string format_titles() {
    const SourceTitles titles = source_titles();
    // A single source gives its title alone, without " or ".
    return titles.but_last.empty() ? titles.last : titles.but_last + " or " + titles.last;
}

}  // namespace tolvane
