#include "output_writer.h"

#include "core/failure.h"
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

FailureError no_format_failure(const std::string& extension) {
    if (extension.empty())
        return FailureError(FailureKind::no_output_extension);
    return FailureError(FailureKind::no_output_format, {{"extension", extension}});
}

}  // namespace

Placement write_output(const Picture& picture, const std::string& extension, int quality,
                       const Background& background, const std::filesystem::path& path,
                       bool replace, const std::function<bool()>& stopped, const FileTimes* times,
                       const KeptMetadata* metadata) {
    const ImageFormat* format = format_for_extension(extension);
    if (!format)
        throw no_format_failure(extension);
    const VImage out = keep_only_colour_profile(format->prepare(picture, background));
    return place_output(
        path, replace,
        [&](const std::string& file) {
            try {
                format->save(out, file, quality);
                if (metadata)
                    metadata->write_to(file, out.width(), out.height());
            } catch (const vips::VError& e) {
                throw vips::VError(naming_output(e.what(), file, path));
            } catch (const std::runtime_error& e) {
                Failure failure = failure_of(e);
                for (auto& [name, value] : failure.values)
                    value = naming_output(value, file, path);
                throw FailureError(std::move(failure));
            }
            // A stop kills the pipeline, but where libvips meets the kill inside one of its caches
            // it only warns and fills the tile with black: what was encoded then cannot be trusted.
            if (stopped && stopped())
                throw FailureError(FailureKind::stopped);
        },
        times);
}

}  // namespace tolvane
