#pragma once

// Everything the program knows about each image format, one row per format, each row defined in
// the format's own file under formats/: the listing of a folder, the identification of a file, the
// header reading and the memory it predicts, the decoders allowed to run, the output choices of the
// window and of the command, the output name and the writer all read this table, so that a new
// format is one more file and one more line in the table. Free of libvips and Qt headers, so that
// any layer may include it.

#include "core/job_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vips {
class VImage;
}
namespace Exiv2 {
class BasicIo;
class Image;
}  // namespace Exiv2

namespace tolvane {

struct OutputFile;
struct Picture;
struct SourceHeader;
class OpenedSource;

// The first bytes of a file, and a reader for further bytes of it (up to n from offset, fewer at
// the end of the file) for formats whose traits lie deeper.
using Bytes = std::vector<unsigned char>;
using ReadAt = std::function<Bytes(uint64_t offset, size_t n)>;

// The background colour, asked for only when transparency or a palette is flattened.
using Background = std::function<Rgb()>;

// What a source's header says beyond its format.
struct SourceTraits {
    bool palette = false;  // palette indices: nearest-neighbour resampling, true colour on output
    bool bilevel = false;  // one bit per pixel: nearest-neighbour resampling
    // A colour key (PNG tRNS on grey or true colour): the decoder turns it into an alpha band, but
    // such an image counts as opaque, so the band is dropped again.
    bool keyed = false;
};

struct ImageFormat {
    std::string_view name = {};   // the output format value that chooses it ("jpg")
    std::string_view title = {};  // its usual name in messages ("JPEG")
    // The window's button and the command's choice ("JPG"); empty when only "keep" reaches it.
    std::string_view label = {};
    int choice = 0;  // place among the output choices, from 1; 0 when only "keep" reaches it
    // Name endings, lower case; the first one is the output's. A format that is read as a source
    // accepts them all in a folder's listing.
    std::vector<std::string_view> extensions = {};
    // Read as a source too; a format offered for output only has no signature, traits or loader.
    bool source = true;

    bool (*signature)(const Bytes& head) = nullptr;
    SourceTraits (*traits)(const Bytes& head,
                           const ReadAt& read) = nullptr;  // null: nothing to tell
    // Reads the header's size, orientation, channels, depth and the facts the decoder's memory
    // depends on, with a bounded number of small reads; throws std::runtime_error when the header
    // contradicts the file itself.
    void (*read_header)(const OpenedSource& file, SourceHeader& header) = nullptr;
    // What the decoder alone holds for a file with that header; null when it streams.
    uint64_t (*decoder_memory)(const SourceHeader& header) = nullptr;
    // Whether the file goes on to its format's end marker, for a format whose decoder stops at the
    // last pixel and would take a file cut after it as whole; null where the decoder notices.
    bool (*reaches_end)(const OpenedSource& file) = nullptr;
    const char* loader = nullptr;  // the libvips loader class that may decode it
    // Opens the file for one sequential pass, reading from its descriptor. shrink (1, 2, 4 or 8)
    // is a reduction the decoder may apply while decoding, used only where shrinks_on_load holds.
    vips::VImage (*load)(const OpenedSource& file, int shrink) = nullptr;
    bool shrinks_on_load = false;

    // The pixels as the writer takes them.
    vips::VImage (*prepare)(const Picture& picture, const Background& background) = nullptr;
    // Writes the prepared pixels to the file, with the encoder's options for the smallest output.
    void (*save)(const vips::VImage& image, const OutputFile& file, int quality) = nullptr;
    bool takes_quality = false;
    // The same encoding into memory (the quality search, the preview): the encoder, its options
    // and what save does after it are shared, so the bytes are those save writes.
    Bytes (*save_to_memory)(const vips::VImage& image, int quality) = nullptr;
    // Bytes per output pixel the encoder keeps for the whole image at that quality, measured on
    // this platform; null for an encoder that writes row by row.
    uint64_t (*encoder_bytes_per_pixel)(int quality) = nullptr;
    // The most bytes one output pixel takes in its file, as far as the memory of that file
    // rewritten with the source's metadata goes: 4 where the pixels may lie loose (an uncompressed
    // TIFF, a PNG of photos), 1 for the encoders that compress far below it.
    uint64_t file_bytes_per_pixel = 1;
    // The largest width and height the encoder writes and this platform's decoder reads back, in
    // pixels: a larger output is refused before it is encoded. Null where libvips' own bound on
    // every image (10,000,000 pixels a side) is the only one. Asked of the library where it can
    // tell, so the first call may take a few milliseconds.
    int (*largest_side)() = nullptr;
    // Whether this platform's libvips writes the format (its saver exists and is not blocked);
    // null where every libvips the program builds with does. A format it cannot write is no
    // output choice, in the window or for the command.
    bool (*encoder_available)() = nullptr;
    // For a format written only: the libvips loader class (its file and buffer loaders below it)
    // that opens the program's own outputs, for display and for the check of each file written,
    // and nothing else: let through only while such an output is opened (formats/own_output.h).
    const char* own_output_loader = nullptr;
    // The metadata library's own reader of the format, on a stream of a file's bytes; null where
    // it knows none (such outputs carry none of their source's metadata).
    std::unique_ptr<Exiv2::Image> (*metadata_reader)(std::unique_ptr<Exiv2::BasicIo> io) = nullptr;

    std::string_view output_extension() const { return extensions.front(); }
};

// Every format: the sources, in the order of the accepted extensions (.png .jpg .jpeg .bmp .webp
// .tiff .gif), then the formats only written (AVIF, JPEG XL).
const std::vector<ImageFormat>& image_formats();

// The formats offered as output choices, in their order (JPG, WebP, PNG, AVIF, JPEG XL), those
// this platform's libvips writes.
std::vector<const ImageFormat*> output_choices();

// The accepted source extensions, in table order (output-only formats have none).
const std::vector<std::string_view>& accepted_extensions();

// The accepted extension a name ends with, in lower case (".jpeg"); empty for none.
std::string image_extension(const std::string& name);

// Lookups; null when no row matches. extension is matched as given (lower case, with its dot).
const ImageFormat* format_named(std::string_view name);
const ImageFormat* format_for_extension(std::string_view extension);
// Among the source formats only.
const ImageFormat* format_of_content(const Bytes& head);

// The source formats: "PNG, JPEG, BMP, WebP, TIFF or GIF".
std::string format_titles();

// The same titles in two parts, for a sentence in any language: "PNG, JPEG, BMP, WebP, TIFF" and
// "GIF".
struct SourceTitles {
    std::string but_last;
    std::string last;
};
SourceTitles source_titles();

}  // namespace tolvane
