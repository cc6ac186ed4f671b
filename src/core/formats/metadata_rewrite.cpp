/*
 * Edits a file's metadata in memory: an Exiv2 reader takes the bytes, a callback changes what it
 * parsed, and the rewritten bytes replace the old. Both entry points go through edit_with; the one
 * taking a path reads the whole file first and writes it back afterwards. Exiv2's exceptions pass
 * through to the caller, as remove_exif_block expects.
 */
#include "metadata_rewrite.h"

#include "core/failure.h"
#include "core/formats/whole_file.h"

#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/utf8_paths.h"

#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

FailureError cannot_reread(int error) {
    return library_failure(FailureKind::cannot_reread_written, platform::error_text(error));
}

Bytes read_whole(const std::string& path) {
    platform::OpenedByName file = platform::open_to_read(platform::path_from_utf8(path));
    if (file.error != 0)
        throw cannot_reread(file.error);
    // Asked of the open handle, not the path, so the size belongs to the file being read.
    const platform::Moved size = platform::size_of(file.file.native());
    if (size.error != 0)
        throw cannot_reread(size.error);
    Bytes bytes(static_cast<size_t>(size.bytes));
    if (const int error = platform::read_exactly(file.file.native(), bytes.data(), bytes.size()))
        throw cannot_reread(error);
    return bytes;
}

}  // namespace

// Exiv2 0.27 takes its streams as std::auto_ptr, which the compiler reports as deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Exiv2::BasicIo::AutoPtr handed_over(std::unique_ptr<Exiv2::BasicIo> io) {
    // release() gives up ownership, so just one pointer deletes the io.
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

// False means the edit declined and `file` is unchanged.
bool edit_with(MetadataReader reader, Bytes& file, const std::function<bool(Exiv2::Image&)>& edit) {
    // The library reads from `file` until its first write makes its own copy.
    const auto image =
        reader(std::make_unique<Exiv2::MemIo>(file.data(), static_cast<long>(file.size())));
    // Must precede the edit: writeMetadata writes what the image holds, so blocks not read would
    // be lost.
    image->readMetadata();
    if (!edit(*image))
        return false;
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    const Exiv2::byte* data = io.mmap();
    // The mapped bytes belong to the image's io, so they are copied out before `image` is
    // destroyed.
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
    // An edit returning false, like clear_exif finding no EXIF, leaves the disk file unwritten.
    if (edit_with(reader, bytes, edit))
        write_whole_file(path, bytes.data(), bytes.size(), FailureKind::cannot_write_metadata);
}

}  // namespace tolvane
