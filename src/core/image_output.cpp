#include "image_output.h"

#include "core/file_target.h"
#include "core/output_placement.h"
#include "core/pixel_formats.h"
#include "core/vips_runtime.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

using vips::VImage;
using Saver = std::function<void(const VImage&, const vips::VTarget&)>;

std::string no_format_message(const std::string& extension) {
    if (extension.empty())
        return "cannot choose an output format: the name has no extension";
    return "cannot choose an output format for the extension \"" + extension + "\"";
}

}  // namespace

Placement write_output(const Picture& picture, const std::string& extension, int quality,
                       const std::function<Rgb()>& background, const std::filesystem::path& path,
                       bool replace) {
    VImage img = picture.image;
    Saver save;
    if (extension == ".jpg") {
        img = img.has_alpha() || picture.palette ? flatten_on(img, background()) : to_srgb8(img);
        save = [quality](const VImage& out, const vips::VTarget& target) {
            out.jpegsave_target(target,
                                VImage::option()->set("Q", quality)->set("optimize_coding", true));
        };
    } else if (extension == ".webp") {
        img = picture.palette ? to_srgba8(img) : to_srgb8(img);
        save = [quality](const VImage& out, const vips::VTarget& target) {
            // Alpha at 99 keeps 248 of its 256 levels, with no visible step, and encodes about
            // four times faster at effort 6 than exact alpha.
            out.webpsave_target(target, VImage::option()
                                            ->set("Q", quality)
                                            ->set("lossless", false)
                                            ->set("effort", 6)
                                            ->set("alpha_q", 99));
        };
    } else if (extension == ".png") {
        if (picture.palette) {
            img = to_srgba8(img);
        } else if (img.interpretation() == VIPS_INTERPRETATION_CMYK) {
            img = to_srgb8(img);
        }
        save = [](const VImage& out, const vips::VTarget& target) {
            out.pngsave_target(target, VImage::option()->set("compression", 9));
        };
    } else if (extension == ".tiff") {
        save = [](const VImage& out, const vips::VTarget& target) { out.tiffsave_target(target); };
    } else if (extension == ".gif") {
        img = to_srgb_without_profile(img);
        save = [](const VImage& out, const vips::VTarget& target) { out.gifsave_target(target); };
    } else if (extension == ".bmp") {
        img = to_srgb_without_profile(img);
        save = [](const VImage& out, const vips::VTarget& target) {
            VipsBlob* blob = out.magicksave_buffer(VImage::option()->set("format", "bmp"));
            size_t size = 0;
            const void* data = vips_blob_get(blob, &size);
            try {
                if (vips_target_write(target.get_target(), data, size) != 0 ||
                    vips_target_end(target.get_target()) != 0) {
                    throw vips::VError();
                }
            } catch (...) {
                vips_area_unref(VIPS_AREA(blob));
                throw;
            }
            vips_area_unref(VIPS_AREA(blob));
        };
    } else {
        throw std::runtime_error(no_format_message(extension));
    }
    const VImage out = keep_only_colour_profile(img);
    return place_output(path, replace, [&](int fd) {
        const FileTarget file(fd);
        try {
            save(out, file.target());
        } catch (const vips::VError&) {
            if (file.error() == 0)
                throw;
            throw std::runtime_error("cannot write " + path.string() + ": " +
                                     std::strerror(file.error()));
        }
    });
}

}  // namespace tolvane
