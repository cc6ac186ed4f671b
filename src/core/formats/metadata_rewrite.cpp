#include "metadata_rewrite.h"

#include "core/failure.h"
#include "core/formats/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

FailureError cannot_reread(int error) {
    return library_failure(FailureKind::cannot_reread_written, std::strerror(error));
}

struct Descriptor {
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

Bytes read_whole(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        throw cannot_reread(errno);
    Bytes bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannot_reread(errno);
        if (n == 0)
            throw cannot_reread(EIO);
        done += size_t(n);
    }
    return bytes;
}

}  // namespace

// Exiv2 0.27 takes its streams as std::auto_ptr, which the compiler reports as deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Exiv2::BasicIo::AutoPtr handed_over(std::unique_ptr<Exiv2::BasicIo> io) {
    return Exiv2::BasicIo::AutoPtr(io.release());
}
#pragma GCC diagnostic pop

bool metadata_library_knows(const ImageFormat& format) {
    return format.metadata_reader != nullptr;
}

std::unique_ptr<Exiv2::Image> metadata_image(const ImageFormat& format,
                                             std::unique_ptr<Exiv2::BasicIo> io) {
    return format.metadata_reader ? format.metadata_reader(std::move(io)) : nullptr;
}

namespace {

bool edit_with(MetadataReader reader, Bytes& file, const std::function<bool(Exiv2::Image&)>& edit) {
    // The library reads from `file` until its first write makes its own copy.
    const auto image =
        reader(std::make_unique<Exiv2::MemIo>(file.data(), static_cast<long>(file.size())));
    image->readMetadata();
    if (!edit(*image))
        return false;
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    const Exiv2::byte* data = io.mmap();
    Bytes rewritten(data, data + io.size());
    file = std::move(rewritten);
    return true;
}

}  // namespace

bool edit_metadata(Bytes& file, MetadataReader reader,
                   const std::function<bool(Exiv2::Image&)>& edit) {
    return reader && edit_with(reader, file, edit);
}

void rewrite_metadata(const std::string& path, MetadataReader reader,
                      const std::function<bool(Exiv2::Image&)>& edit) {
    if (!reader)
        return;
    Bytes bytes = read_whole(path);
    if (edit_with(reader, bytes, edit))
        write_whole_file(path, bytes.data(), bytes.size(), FailureKind::cannot_write_metadata);
}

}  // namespace tolvane
