#include "loading.h"

#include "core/failure.h"
#include "platform/file_reading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace tolvane {

// What a source of ours reads: a handle of its own on the open file, and where the decoder is in
// it. libvips calls it from one thread at a time, but not always the same one, handing it over
// under GLib's locks, which sit on raw futexes: the source's own lock makes each hand-over one
// that the thread sanitizer (and any reader of this code) can see.
struct SourceReading {
    std::mutex lock;
    platform::FileHandle file;
    uint64_t position = 0;
};

// A libvips source whose reads and seeks are methods of a subclass, reading at an offset through
// the platform: libvips is given no descriptor, which another C runtime (Windows') would not know,
// and no file to map, which another program could cut short under a decoder.
struct TolvaneFileSource {
    VipsSource parent_instance;
    SourceReading* reading;
};

struct TolvaneFileSourceClass {
    VipsSourceClass parent_class;
};

G_DEFINE_TYPE(TolvaneFileSource, tolvane_file_source, VIPS_TYPE_SOURCE)

namespace {

// Set once when the object is made, before any other thread can meet it.
SourceReading& reading_of(VipsSource* source) {
    return *std::atomic_ref(reinterpret_cast<TolvaneFileSource*>(source)->reading)
                .load(std::memory_order_acquire);
}

gint64 file_source_read(VipsSource* source, void* data, size_t length) {
    SourceReading& reading = reading_of(source);
    const std::lock_guard hold(reading.lock);
    std::error_code ec;
    const size_t got = platform::read_at(reading.file, reading.position, data, length, ec);
    reading.position += got;
    if (ec && got == 0) {
        errno = EIO;
        return -1;
    }
    return gint64(got);
}

gint64 file_source_seek(VipsSource* source, gint64 offset, int whence) {
    SourceReading& reading = reading_of(source);
    const std::lock_guard hold(reading.lock);
    gint64 base = 0;
    if (whence == SEEK_CUR) {
        base = gint64(reading.position);
    } else if (whence == SEEK_END) {
        std::error_code ec;
        const auto size = platform::size_now(reading.file, ec);
        if (!size) {
            errno = EIO;
            return -1;
        }
        base = gint64(*size);
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (offset < -base) {
        errno = EINVAL;
        return -1;
    }
    reading.position = uint64_t(base + offset);
    return gint64(reading.position);
}

void file_source_finalize(GObject* object) {
    SourceReading* reading = &reading_of(VIPS_SOURCE(object));
    // The last read, on whichever thread, is over before the file closes.
    { const std::lock_guard hold(reading->lock); }
    delete reading;
    G_OBJECT_CLASS(tolvane_file_source_parent_class)->finalize(object);
}

}  // namespace

void tolvane_file_source_class_init(TolvaneFileSourceClass* type) {
    G_OBJECT_CLASS(type)->finalize = file_source_finalize;
    VIPS_OBJECT_CLASS(type)->nickname = "tolvane_file_source";
    VIPS_OBJECT_CLASS(type)->description = "a source image's open file";
    VipsSourceClass* source = VIPS_SOURCE_CLASS(type);
    source->read = file_source_read;
    source->seek = file_source_seek;
}

void tolvane_file_source_init(TolvaneFileSource* source) {
    std::atomic_ref(source->reading).store(new SourceReading, std::memory_order_release);
}

vips::VOption* load_options() {
    return vips::VImage::option()
        ->set("access", VIPS_ACCESS_SEQUENTIAL)
        ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

vips::VSource source_of(const OpenedSource& file) {
    std::error_code ec;
    platform::FileHandle own = platform::duplicate(file.handle(), ec);
    if (!own.is_open())
        throw library_failure(FailureKind::cannot_read, ec.message());
    auto* source =
        static_cast<TolvaneFileSource*>(g_object_new(tolvane_file_source_get_type(), nullptr));
    {
        SourceReading& reading = reading_of(VIPS_SOURCE(source));
        const std::lock_guard hold(reading.lock);
        reading.file = std::move(own);
    }
    if (vips_object_build(VIPS_OBJECT(source)) != 0) {
        g_object_unref(source);
        throw vips::VError();
    }
    return vips::VSource(VIPS_SOURCE(source));
}

VipsBlob* read_whole_file(const OpenedSource& file) {
    const size_t size = static_cast<size_t>(file.size());
    // At least one byte is requested, because g_try_malloc(0) returns null and an empty file would
    // pass for a lack of memory.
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
    // The blob's length is `got`, the bytes really read, not the expected size.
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
    // The source holds its own reference, so ours is dropped before the check, on failure too.
    vips_area_unref(VIPS_AREA(blob));
    if (source == nullptr)
        throw vips::VError();
    return vips::VSource(source);
}

}  // namespace tolvane
