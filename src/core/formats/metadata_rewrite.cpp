#include "metadata_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

std::runtime_error io_error(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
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
    // The close of a written file can report the write's failure (on network file systems).
    void close_checked() {
        const int d = fd;
        fd = -1;
        if (::close(d) != 0)
            throw io_error("cannot write the metadata");
    }
};

Bytes read_whole(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        throw io_error("cannot read the file written");
    Bytes bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw io_error("cannot read the file written");
        if (n == 0)
            throw std::runtime_error("cannot read the file written: it ended early");
        done += size_t(n);
    }
    return bytes;
}

void write_whole(const std::string& path, const Exiv2::byte* data, size_t size) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.fd < 0)
        throw io_error("cannot write the metadata");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(file.fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw io_error("cannot write the metadata");
        done += size_t(n);
    }
    file.close_checked();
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

bool edit_metadata(Bytes& file, std::string_view format,
                   const std::function<bool(Exiv2::Image&)>& edit) {
    if (!metadata_library_knows(format))
        return false;
    // The library reads from `file` until its first write makes its own copy.
    const auto image = metadata_image(
        format, std::make_unique<Exiv2::MemIo>(file.data(), static_cast<long>(file.size())));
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

void rewrite_metadata(const std::string& path, std::string_view format,
                      const std::function<bool(Exiv2::Image&)>& edit) {
    if (!metadata_library_knows(format))
        return;
    Bytes bytes = read_whole(path);
    if (edit_metadata(bytes, format, edit))
        write_whole(path, bytes.data(), bytes.size());
}

}  // namespace tolvane
