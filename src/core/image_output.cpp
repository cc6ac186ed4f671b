#include "image_output.h"

#include "core/formats.h"
#include "core/pixel_formats.h"
#include "core/vips_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvane {
namespace {

using vips::VImage;
using Saver = std::function<void(const VImage&, const std::string&)>;

std::runtime_error system_error(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

void flush_to_disk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The encoder writes a temporary file beside the output, which is renamed over the output once
// complete, so a reader never sees half a file and a replaced source stays whole until then.
void save_atomically(const VImage& img, const Saver& save, const std::filesystem::path& path,
                     const StopSignal* stop) {
    std::string temp = (path.parent_path() / ".tolvane-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw system_error("cannot create a file in " + path.parent_path().string(), errno);
    ::close(fd);
    try {
        save(img, temp);
        // A stop kills the pipeline, but where libvips meets the kill inside one of its caches it
        // only warns and fills the tile with black: what was encoded then cannot be trusted.
        if (stop && stop->raised())
            throw std::runtime_error("stopped");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    ::chmod(temp.c_str(), 0666 & ~process_umask());
    std::error_code ec;
    // Replacing a file: make sure the new content is on disk before the old one goes.
    if (std::filesystem::exists(path, ec))
        flush_to_disk(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw system_error("cannot write " + path.filename().string(), error);
    }
}

std::string no_format_message(const std::string& extension) {
    if (extension.empty())
        return "cannot choose an output format: the name has no extension";
    return "cannot choose an output format for the extension \"" + extension + "\"";
}

}  // namespace

void write_output(const Picture& picture, const std::string& extension, int quality,
                  const std::function<Rgb()>& background, const std::filesystem::path& path,
                  const StopSignal* stop) {
    const ImageFormat* format = format_for_extension(extension);
    if (!format)
        throw std::runtime_error(no_format_message(extension));
    const VImage img = format->prepare(picture, background);
    const Saver save = [format, quality](const VImage& out, const std::string& file) {
        format->save(out, file, quality);
    };
    save_atomically(keep_only_colour_profile(img), save, path, stop);
}

}  // namespace tolvane
