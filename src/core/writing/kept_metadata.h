#pragma once

#include "core/formats.h"
#include "core/formats/opened_source.h"

#include <memory>
#include <string>

namespace tolvane {

// A source's EXIF, XMP and IPTC, read to go on with its output. The orientation is reset to
// upright, since outputs are written upright, and the thumbnail and the image-layout tags of the
// source are left behind, since they describe the source's pixels.
class KeptMetadata {
  public:
    // Reads the metadata of the open file, identified and its header checked, through the reader
    // of `format` (the source's row) only; a format the metadata library does not know carries
    // none. Without location, every field whose name speaks of a place is left out.
    // Throws std::runtime_error when the metadata is damaged or beyond the limits of
    // metadata_copy.h. With a chosen resolution (`dpi` above 0), a resolution it states is that
    // one, so that it agrees with what the format itself states.
    KeptMetadata(const OpenedSource& file, const ImageFormat& format, bool without_location,
                 int dpi = 0);
    ~KeptMetadata();
    KeptMetadata(const KeptMetadata&) = delete;
    KeptMetadata& operator=(const KeptMetadata&) = delete;

    // Adds the metadata to the file just written in `format` (the output's row), not yet placed,
    // whose pixels measure width x height, keeping what it holds already (its colour profile).
    // Formats that cannot hold a kind of metadata, or that the metadata library cannot write, get
    // none of it. Throws std::runtime_error when the file cannot be rewritten whole.
    void write_to(const std::string& path, const ImageFormat& format, int width, int height) const;
    // The same, on a whole file held in memory.
    void write_to(Bytes& file, const ImageFormat& format, int width, int height) const;

    // What is kept, in the metadata library's terms.
    struct Data;

  private:
    std::unique_ptr<Data> data_;
};

}  // namespace tolvane
