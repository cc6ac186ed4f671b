#pragma once

// A resolution the user chose, in dots per inch, as the formats write it. libvips keeps one in
// every image (pixels per millimetre) and its PNG and TIFF encoders write it; in 8.14 its JPEG and
// WebP encoders put it only in the EXIF block of their own making, which the outputs leave out,
// and AVIF's too. A chosen resolution is therefore marked on the pixels, so that the JPEG and WebP
// writers add it themselves; without the mark every output is written as before.

#include "core/formats.h"

#include <vips/vips8>

#include <string>

namespace tolvane {

// The image with `dpi` as its resolution, marked as chosen.
vips::VImage with_chosen_dpi(const vips::VImage& image, int dpi);

// The resolution chosen for the image, in dots per inch; 0 when none was.
int chosen_dpi(const vips::VImage& image);

// The image's metadata field that marks it (kept with the colour profile, see
// keep_only_colour_profile).
inline constexpr const char* CHOSEN_DPI_FIELD = "tolvane-chosen-dpi";

// The JPEG file with a JFIF segment stating `dpi` on both axes first after its start marker: the
// segment there is given that density, or one is put there when it has none.
void set_jfif_density(Bytes& jpeg, int dpi);
// The same on the file written at `path`, read whole and written back, every write checked.
void set_jfif_density(const std::string& path, int dpi);

// The resolution in the file's EXIF block (made when it has none), through the format's reader
// (ImageFormat::metadata_reader; named so here that the conversion, which includes this, needs no
// metadata library headers).
void set_exif_resolution(Bytes& file, decltype(ImageFormat::metadata_reader) reader, int dpi);
void set_exif_resolution(const std::string& path, decltype(ImageFormat::metadata_reader) reader,
                         int dpi);

}  // namespace tolvane
