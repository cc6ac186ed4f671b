#include "loading.h"

#include "core/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tolvane {

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

namespace {

// The source's own duplicate of the descriptor, read at a position of its own.
struct DescriptorReading {
    int descriptor;
    gint64 position = 0;
};

gint64 read_descriptor(VipsSourceCustom*, void* buffer, gint64 length, gpointer data) {
    auto* reading = static_cast<DescriptorReading*>(data);
    ssize_t got;
    do {
        got = ::pread(reading->descriptor, buffer, static_cast<size_t>(length), reading->position);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    reading->position += got;
    return got;
}

gint64 seek_descriptor(VipsSourceCustom*, gint64 offset, int whence, gpointer data) {
    auto* reading = static_cast<DescriptorReading*>(data);
    gint64 from = 0;
    if (whence == SEEK_CUR) {
        from = reading->position;
    } else if (whence == SEEK_END) {
        struct stat status {};
        if (::fstat(reading->descriptor, &status) != 0)
            return -1;
        from = status.st_size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (offset < -from)
        return -1;
    reading->position = from + offset;
    return reading->position;
}

void forget_reading(gpointer data, GClosure*) {
    auto* reading = static_cast<DescriptorReading*>(data);
    ::close(reading->descriptor);
    delete reading;
}

}  // namespace

// A source of our own rather than one over the descriptor: libvips maps the file of a descriptor
// source for the decoders that take it whole, and the JPEG decoder of later versions (8.18 here,
// not 8.14) takes it so too; a mapped file cut short by another process kills the process with
// SIGBUS.
vips::VSource source_of(const OpenedSource& file) {
    const int copy = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw FailureError(FailureKind::cannot_read, {{"e", std::strerror(errno)}});
    VipsSourceCustom* custom = vips_source_custom_new();
    auto* reading = new DescriptorReading{copy};
    g_signal_connect_data(custom, "read", G_CALLBACK(read_descriptor), reading, forget_reading,
                          GConnectFlags(0));
    g_signal_connect(custom, "seek", G_CALLBACK(seek_descriptor), reading);
    return vips::VSource(VIPS_SOURCE(custom));
}

VipsBlob* read_whole_file(const OpenedSource& file) {
    const size_t size = static_cast<size_t>(file.size());
    auto* data = static_cast<unsigned char*>(g_try_malloc(std::max<size_t>(size, 1)));
    if (data == nullptr)
        throw FailureError(FailureKind::no_memory_to_read);
    size_t got = 0;
    try {
        while (got < size) {
            const Bytes chunk = file.read(got, std::min<size_t>(size - got, 1 << 20));
            if (chunk.empty())
                break;
            std::memcpy(data + got, chunk.data(), chunk.size());
            got += chunk.size();
        }
    } catch (...) {
        g_free(data);
        throw;
    }
    return vips_blob_new(
        [](void* area, void*) {
            g_free(area);
            return 0;
        },
        data, got);
}

vips::VSource source_in_memory(const OpenedSource& file) {
    VipsBlob* blob = read_whole_file(file);
    VipsSource* source = vips_source_new_from_blob(blob);
    vips_area_unref(VIPS_AREA(blob));
    if (source == nullptr)
        throw vips::VError();
    return vips::VSource(source);
}

}  // namespace tolvane
