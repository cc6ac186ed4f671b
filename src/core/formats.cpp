#include "formats.h"

#include "core/format_writers.h"
#include "core/image_source.h"
#include "core/source_headers.h"

#include <algorithm>

namespace tolvane {

const std::vector<ImageFormat>& image_formats() {
    using namespace headers;
    using namespace writers;
    static const std::vector<ImageFormat> formats = {
        {.name = "png",
         .title = "PNG",
         .label = "PNG",
         .choice = 3,
         .extensions = {".png"},
         .signature = is_png,
         .traits = png_traits,
         .loader = "VipsForeignLoadPng",
         .load = load_png,
         .prepare = prepare_for_png,
         .save = save_png},
        {.name = "jpg",
         .title = "JPEG",
         .label = "JPG",
         .choice = 1,
         .extensions = {".jpg", ".jpeg"},
         .signature = is_jpeg,
         .loader = "VipsForeignLoadJpeg",
         .load = load_jpeg,
         .shrinks_on_load = true,
         .prepare = prepare_for_jpeg,
         .save = save_jpeg,
         .takes_quality = true},
        // No native decoder: the ImageMagick bridge, called for "BM" content alone.
        {.name = "bmp",
         .title = "BMP",
         .extensions = {".bmp"},
         .signature = is_bmp,
         .traits = bmp_traits,
         .loader = "VipsForeignLoadMagick",
         .load = load_bmp,
         .prepare = prepare_without_profile,
         .save = save_bmp},
        {.name = "webp",
         .title = "WebP",
         .label = "WebP",
         .choice = 2,
         .extensions = {".webp"},
         .signature = is_webp,
         .loader = "VipsForeignLoadWebp",
         .load = load_webp,
         .prepare = prepare_for_webp,
         .save = save_webp,
         .takes_quality = true},
        {.name = "tiff",
         .title = "TIFF",
         .extensions = {".tiff"},
         .signature = is_tiff,
         .traits = tiff_traits,
         .loader = "VipsForeignLoadTiff",
         .load = load_tiff,
         .prepare = prepare_as_is,
         .save = save_tiff},
        {.name = "gif",
         .title = "GIF",
         .extensions = {".gif"},
         .signature = is_gif,
         .traits = gif_traits,
         .loader = "VipsForeignLoadNsgif",
         .load = load_gif,
         .prepare = prepare_without_profile,
         .save = save_gif},
        // Written only: the accepted source extensions stay the seven above.
        {.name = "avif",
         .title = "AVIF",
         .label = "AVIF",
         .choice = 4,
         .extensions = {".avif"},
         .source = false,
         .prepare = prepare_for_webp,
         .save = save_avif,
         .takes_quality = true},
        {.name = "jxl",
         .title = "JPEG XL",
         .label = "JPEG XL",
         .choice = 5,
         .extensions = {".jxl"},
         .source = false,
         .prepare = prepare_for_webp,
         .save = save_jxl,
         .takes_quality = true},
    };
    return formats;
}

std::vector<const ImageFormat*> output_choices() {
    std::vector<const ImageFormat*> choices;
    for (const ImageFormat& format : image_formats()) {
        if (format.choice > 0)
            choices.push_back(&format);
    }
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

const ImageFormat* format_named(std::string_view name) {
    for (const ImageFormat& format : image_formats()) {
        if (format.name == name)
            return &format;
    }
    return nullptr;
}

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
        if (format.source && format.signature(head))
            return &format;
    }
    return nullptr;
}

std::string format_titles() {
    std::vector<std::string_view> sources;
    for (const ImageFormat& format : image_formats()) {
        if (format.source)
            sources.push_back(format.title);
    }
    std::string titles;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (i > 0)
            titles += i + 1 == sources.size() ? " or " : ", ";
        titles += sources[i];
    }
    return titles;
}

}  // namespace tolvane
