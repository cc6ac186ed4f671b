/*
 * Lets libvips write an image to an open descriptor through a custom target whose signals are
 * answered with plain system calls. Each handler receives the object as its last argument, so the
 * object must stay at its address while libvips uses the target. A failed call returns -1 to the
 * library and leaves its errno in error_.
 */
#include "file_target.h"

#include <unistd.h>

#include <cerrno>

namespace tolvane {

FileTarget::FileTarget(int fd) : fd_(fd), target_(VIPS_TARGET(vips_target_custom_new())) {
    gpointer object = target_.get_target();
    g_signal_connect(object, "write", G_CALLBACK(on_write), this);
    g_signal_connect(object, "read", G_CALLBACK(on_read), this);
    g_signal_connect(object, "seek", G_CALLBACK(on_seek), this);
    g_signal_connect(object, "end", G_CALLBACK(on_end), this);
}

// Call it straight after the failed system call, before anything else can change errno. Later
// failures keep the first cause.
gint64 FileTarget::failed() {
    if (error_ == 0)
        error_ = errno;
    return -1;
}

gint64 FileTarget::on_write(VipsTargetCustom*, const void* data, gint64 length, FileTarget* self) {
    const char* p = static_cast<const char*>(data);
    gint64 written = 0;
    // The system may accept only part of the data, so the rest is offered again until all is
    // written.
    while (written < length) {
        const ssize_t n = ::write(self->fd_, p + written, static_cast<size_t>(length - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return self->failed();
        written += n;
    }
    return written;
}

gint64 FileTarget::on_read(VipsTargetCustom*, void* data, gint64 length, FileTarget* self) {
    // Repeats only when a signal interrupts the call; a short read is returned as it is, and 0
    // means the end of the file.
    for (;;) {
        const ssize_t n = ::read(self->fd_, data, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? self->failed() : n;
    }
}

gint64 FileTarget::on_seek(VipsTargetCustom*, gint64 offset, int whence, FileTarget* self) {
    const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence);
    return at < 0 ? self->failed() : at;
}

int FileTarget::on_end(VipsTargetCustom*, FileTarget*) {
    return 0;  // the descriptor belongs to whoever gave it
}

}  // namespace tolvane
