#include "output_writer.h"

#include "core/formats/pixel_formats.h"

#include <stdexcept>

namespace tolvane {
namespace {

using vips::VImage;

// The encoder's messages name the file it wrote, a temporary one; the user knows the output.
std::string naming_output(std::string message, const std::string& temporary,
                          const std::filesystem::path& path) {
    for (size_t at = message.find(temporary); at != std::string::npos;
         at = message.find(temporary, at + path.string().size())) {
        message.replace(at, temporary.size(), path.string());
    }
    return message;
}

std::string no_format_message(const std::string& extension) {
    if (extension.empty())
        return "cannot choose an output format: the name has no extension";
    return "cannot choose an output format for the extension \"" + extension + "\"";
}

}  // namespace

Placement write_output(const Picture& picture, const std::string& extension, int quality,
                       const Background& background, const std::filesystem::path& path,
                       bool replace, const std::function<bool()>& stopped, const FileTimes* times,
                       const KeptMetadata* metadata) {
    const ImageFormat* format = format_for_extension(extension);
    if (!format)
        throw std::runtime_error(no_format_message(extension));
    const VImage out = keep_only_colour_profile(format->prepare(picture, background));
    return place_output(
        path, replace,
        [&](const std::string& file) {
            try {
                format->save(out, file, quality);
                if (metadata && !(stopped && stopped()))
                    metadata->write_to(file, format->name, out.width(), out.height());
            } catch (const vips::VError& e) {
                throw vips::VError(naming_output(e.what(), file, path));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(naming_output(e.what(), file, path));
            }
            // A stop kills the pipeline, but where libvips meets the kill inside one of its caches
            // it only warns and fills the tile with black: what was encoded then cannot be trusted.
            if (stopped && stopped())
                throw std::runtime_error("stopped");
        },
        times);
}

}  // namespace tolvane
