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

bool metadata_library_knows(std::string_view format) {
    const ImageFormat* row = format_named(format);
    return row && row->metadata_reader;
}

std::unique_ptr<Exiv2::Image> metadata_image(std::string_view format,
                                             std::unique_ptr<Exiv2::BasicIo> io) {
    const ImageFormat* row = format_named(format);
    return row && row->metadata_reader ? row->metadata_reader(std::move(io)) : nullptr;
}

namespace {

// The row of a format the metadata library reads and writes; null for any other.
const ImageFormat* metadata_row(std::string_view format) {
    const ImageFormat* row = format_named(format);
    return row && row->metadata_reader ? row : nullptr;
}

bool edit_with(const ImageFormat& row, Bytes& file,
               const std::function<bool(Exiv2::Image&)>& edit) {
    // The library reads from `file` until its first write makes its own copy.
    const auto image = row.metadata_reader(
        std::make_unique<Exiv2::MemIo>(file.data(), static_cast<long>(file.size())));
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

bool edit_metadata(Bytes& file, std::string_view format,
                   const std::function<bool(Exiv2::Image&)>& edit) {
    const ImageFormat* row = metadata_row(format);
    return row && edit_with(*row, file, edit);
}

void rewrite_metadata(const std::string& path, std::string_view format,
                      const std::function<bool(Exiv2::Image&)>& edit) {
    const ImageFormat* row = metadata_row(format);
    if (!row)
        return;
    Bytes bytes = read_whole(path);
    if (edit_with(*row, bytes, edit))
        write_whole_file(path, bytes.data(), bytes.size(), FailureKind::cannot_write_metadata);
}

}  // namespace tolvane
