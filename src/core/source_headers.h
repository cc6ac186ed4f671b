#pragma once

// The content signatures and header traits of the accepted formats, for the table of formats.
// Headers come from untrusted files: every offset is checked, and a header that cannot be read
// tells nothing (the decoder then reports the damage).

#include "core/formats.h"

namespace tolvane::headers {

bool is_png(const Bytes& head);
bool is_jpeg(const Bytes& head);
bool is_gif(const Bytes& head);
bool is_webp(const Bytes& head);
bool is_tiff(const Bytes& head);  // classic TIFF and BigTIFF
bool is_bmp(const Bytes& head);

// Palette (colour type 3), bilevel (1-bit grey) and a colour key (tRNS before the image data on
// grey or true colour).
SourceTraits png_traits(const Bytes& head, const ReadAt& read);
// Every GIF frame is palette indices.
SourceTraits gif_traits(const Bytes& head, const ReadAt& read);
// From the first image directory of a classic TIFF: palette, or bilevel (one sample of one bit;
// a missing BitsPerSample means one bit, the format's default). BigTIFF tells nothing.
SourceTraits tiff_traits(const Bytes& head, const ReadAt& read);
// From the bit count of the info header: 1 bit bilevel, up to 8 palette.
SourceTraits bmp_traits(const Bytes& head, const ReadAt& read);

}  // namespace tolvane::headers
