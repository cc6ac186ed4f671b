#pragma once

#include <vips/vips8>

namespace tolvane {

// A libvips target writing to a descriptor that remembers why the system refused a write (a full
// disk, a lost mount), so that the failure can be told in the output's name rather than in the
// library's words.
class FileTarget {
  public:
    explicit FileTarget(int fd);
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;

    const vips::VTarget& target() const { return target_; }

    // The errno of the first failed write, read or seek; 0 when none failed.
    int error() const { return error_; }

  private:
    static gint64 on_write(VipsTargetCustom*, const void* data, gint64 length, FileTarget* self);
    static gint64 on_read(VipsTargetCustom*, void* data, gint64 length, FileTarget* self);
    static gint64 on_seek(VipsTargetCustom*, gint64 offset, int whence, FileTarget* self);
    static int on_end(VipsTargetCustom*, FileTarget* self);
    gint64 failed();

    int fd_;
    int error_ = 0;
    vips::VTarget target_;
};

}  // namespace tolvane
