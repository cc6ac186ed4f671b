#include "output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace tolvane {
namespace {

std::mutex g_diverted_mutex;
std::string g_diverted;

std::string opened_name(const std::string& file) {
    const std::lock_guard lock(g_diverted_mutex);
    return g_diverted.empty() ? file : g_diverted;
}

}  // namespace

void _divert_output_writes(const std::string& device) {
    const std::lock_guard lock(g_diverted_mutex);
    g_diverted = device;
}

// Read and written: TIFF's encoder reads back what it wrote, and seeks.
int OutputTarget::opened(const std::string& file) const {
    const int fd = ::open(opened_name(file).c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw write_failure(errno);
    return fd;
}

vips::VTarget OutputTarget::custom_target() {
    VipsTargetCustom* custom = vips_target_custom_new();
    if (custom == nullptr) {
        ::close(fd_);
        throw vips::VError();
    }
    g_signal_connect(custom, "write", G_CALLBACK(on_write), this);
    g_signal_connect(custom, "read", G_CALLBACK(on_read), this);
    g_signal_connect(custom, "seek", G_CALLBACK(on_seek), this);
    return vips::VTarget(VIPS_TARGET(custom));
}

OutputTarget::OutputTarget(const std::string& file, std::string shown)
    : shown_(std::move(shown)), fd_(opened(file)), file_{custom_target(), file} {}

OutputTarget::~OutputTarget() {
    // The target may outlive this object inside libvips' own references: it must call us no more.
    g_signal_handlers_disconnect_by_data(file_.target.get_target(), this);
    if (fd_ >= 0)
        ::close(fd_);
}

FailureError OutputTarget::write_failure(int error) const {
    return library_failure(FailureKind::cannot_write, shown_ + ": " + std::strerror(error));
}

gint64 OutputTarget::record(gint64 result) {
    if (result < 0) {
        int expected = 0;
        failed_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
    return result;
}

gint64 OutputTarget::on_write(VipsTargetCustom*, const void* data, gint64 length, void* self) {
    auto* target = static_cast<OutputTarget*>(self);
    ssize_t written;
    do {
        written = ::write(target->fd_, data, size_t(length));
    } while (written < 0 && errno == EINTR);
    // Nothing written at all is what a full device answers too: libvips takes 0 as a failure.
    if (written == 0 && length > 0)
        errno = ENOSPC;
    return target->record(written > 0 || length == 0 ? gint64(written) : -1);
}

gint64 OutputTarget::on_read(VipsTargetCustom*, void* data, gint64 length, void* self) {
    auto* target = static_cast<OutputTarget*>(self);
    ssize_t got;
    do {
        got = ::read(target->fd_, data, size_t(length));
    } while (got < 0 && errno == EINTR);
    return target->record(got);
}

gint64 OutputTarget::on_seek(VipsTargetCustom*, gint64 offset, int whence, void* self) {
    auto* target = static_cast<OutputTarget*>(self);
    return target->record(::lseek(target->fd_, off_t(offset), whence));
}

void OutputTarget::write_all(const Bytes& bytes) {
    const unsigned char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const gint64 written = on_write(nullptr, at, gint64(left), this);
        if (written <= 0)
            throw write_failure(failed_);
        at += written;
        left -= size_t(written);
    }
}

void OutputTarget::finish() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        record(-1);
    if (failed_ != 0)
        throw write_failure(failed_);
}

}  // namespace tolvane
