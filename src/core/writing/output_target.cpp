#include "output_target.h"

#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/utf8_paths.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

namespace tolvane {

// The target's writes, reads and seeks, as methods of a subclass of libvips' target: its own
// custom target calls back through GLib signals instead, which under the leak checker crashed
// about one run in twelve as the process ended.
struct RecordingTarget {
    VipsTarget parent_instance;
    // Null once the OutputTarget is gone. Atomic, released once set: libvips' writing thread gets
    // the target through GLib's locks, which the thread checker cannot see.
    std::atomic<OutputTarget*> owner;
};

struct RecordingTargetClass {
    VipsTargetClass parent_class;
};

G_DEFINE_TYPE(RecordingTarget, recording_target, VIPS_TYPE_TARGET)

namespace {

OutputTarget* owner_of(VipsTarget* target) {
    return reinterpret_cast<RecordingTarget*>(target)->owner.load(std::memory_order_acquire);
}

gint64 target_write(VipsTarget* target, const void* data, size_t length) {
    OutputTarget* owner = owner_of(target);
    return owner ? owner->write(data, length) : -1;
}

gint64 target_read(VipsTarget* target, void* data, size_t length) {
    OutputTarget* owner = owner_of(target);
    return owner ? owner->read(data, length) : -1;
}

// Of the offset type the class declares: off_t up to libvips 8.14, gint64 since, which differ
// where off_t has 32 bits (Windows).
template <typename Offset>
Offset target_seek(VipsTarget* target, Offset offset, int whence) {
    OutputTarget* owner = owner_of(target);
    return owner ? Offset(owner->seek(gint64(offset), whence)) : -1;
}

std::mutex g_diverted_mutex;
std::string g_diverted;

std::string opened_name(const std::string& file) {
    const std::lock_guard lock(g_diverted_mutex);
    return g_diverted.empty() ? file : g_diverted;
}

}  // namespace

void recording_target_class_init(RecordingTargetClass* type) {
    VIPS_OBJECT_CLASS(type)->nickname = "tolvane_target";
    VIPS_OBJECT_CLASS(type)->description = "an output's file";
    VipsTargetClass* target = VIPS_TARGET_CLASS(type);
    target->write = target_write;
    target->read = target_read;
    target->seek = target_seek;
}

void recording_target_init(RecordingTarget* target) {
    new (&target->owner) std::atomic<OutputTarget*>(nullptr);
}

void _divert_output_writes(const std::string& device) {
    const std::lock_guard lock(g_diverted_mutex);
    g_diverted = device;
}

// Read and written: TIFF's encoder reads back what it wrote, and seeks.
platform::FileHandle OutputTarget::opened(const std::string& file) const {
    platform::OpenedByName opened =
        platform::open_to_rewrite(platform::path_from_utf8(opened_name(file)));
    if (opened.error != 0)
        throw write_failure(opened.error);
    return std::move(opened.file);
}

vips::VTarget OutputTarget::recording_target() {
    auto* target =
        static_cast<RecordingTarget*>(g_object_new(recording_target_get_type(), nullptr));
    target->owner.store(this, std::memory_order_release);
    if (vips_object_build(VIPS_OBJECT(target)) != 0) {
        g_object_unref(target);
        file_handle_.close();
        throw vips::VError();
    }
    return vips::VTarget(VIPS_TARGET(target));
}

OutputTarget::OutputTarget(const std::string& file, std::string shown)
    : shown_(std::move(shown)), file_handle_(opened(file)), file_{recording_target(), file} {}

OutputTarget::~OutputTarget() {
    // The target may outlive this object inside libvips' own references: it must call us no more.
    reinterpret_cast<RecordingTarget*>(file_.target.get_target())
        ->owner.store(nullptr, std::memory_order_release);
    settled();
}

FailureError OutputTarget::write_failure(int error) const {
    return library_failure(FailureKind::cannot_write, shown_ + ": " + platform::error_text(error));
}

gint64 OutputTarget::record(gint64 result, int error) {
    if (result < 0) {
        int expected = 0;
        failed_.compare_exchange_strong(expected, error);
    }
    // Each call released, for whoever closes the file after the encoder returns (see settled).
    calls_.fetch_add(1, std::memory_order_acq_rel);
    return result;
}

void OutputTarget::settled() const {
    calls_.load(std::memory_order_acquire);
}

// Nothing written at all is what a full device answers too, which the platform tells as such:
// libvips takes 0 as a failure.
gint64 OutputTarget::write(const void* data, size_t length) {
    const platform::Moved written = platform::write_some(file_handle_.native(), data, length);
    return record(written.bytes, written.error);
}

gint64 OutputTarget::read(void* data, size_t length) {
    const platform::Moved got = platform::read_some(file_handle_.native(), data, length);
    return record(got.bytes, got.error);
}

gint64 OutputTarget::seek(gint64 offset, int whence) {
    const platform::SeekFrom from = whence == SEEK_SET   ? platform::SeekFrom::start
                                    : whence == SEEK_END ? platform::SeekFrom::end
                                                         : platform::SeekFrom::position;
    const platform::Moved at = platform::seek(file_handle_.native(), offset, from);
    return record(at.bytes, at.error);
}

void OutputTarget::write_all(const Bytes& bytes) {
    const unsigned char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const gint64 written = write(at, left);
        if (written <= 0)
            throw write_failure(failed_);
        at += written;
        left -= size_t(written);
    }
}

void OutputTarget::finish() {
    settled();
    if (const int error = platform::close_file(file_handle_); error != 0)
        record(-1, error);
    if (failed_ != 0)
        throw write_failure(failed_);
}

}  // namespace tolvane
