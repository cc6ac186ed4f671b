// GIF: read and written; only the first frame is read. Every frame is palette indices.

#include "core/formats/byte_reading.h"
#include "core/formats/in_memory.h"
#include "core/formats/loading.h"
#include "core/formats/preparation.h"
#include "core/formats/rows.h"
#include "core/formats/source_header.h"

#include <algorithm>

namespace tolvane {
namespace {

using namespace bytes;
using vips::VImage;

bool is_gif(const Bytes& head) {
    return has(head, 0, "GIF87a") || has(head, 0, "GIF89a");
}

SourceTraits gif_traits(const Bytes&, const ReadAt&) {
    return {.palette = true};
}

void read_gif_header(const OpenedSource& file, SourceHeader& h) {
    // The frame buffer is as large as the screen, grown to hold the first frame; that frame
    // follows the colour table and a few extension blocks, so a bounded window finds it.
    const Bytes b = file.read(0, 1 << 20);
    if (b.size() < 13)
        return;
    h.width = le16(b, 6);
    h.height = le16(b, 8);
    h.channels = 4;
    size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0);
    for (int step = 0; step < MAX_BLOCKS && at < b.size(); ++step) {
        if (b[at] == 0x2C && at + 9 <= b.size()) {
            h.width = std::max<uint64_t>(h.width, le16(b, at + 1) + le16(b, at + 5));
            h.height = std::max<uint64_t>(h.height, le16(b, at + 3) + le16(b, at + 7));
            return;
        }
        if (b[at] != 0x21)
            return;
        at += 2;  // introducer and label, then sub-blocks up to an empty one
        while (at < b.size() && b[at] != 0)
            at += 1 + size_t(b[at]);
        ++at;
    }
}

// The bytes of a file one at a time, through a window, for a walk over all of it.
class ByteWalk {
  public:
    explicit ByteWalk(const OpenedSource& file) : file_(file) {}
    // The byte at `at`, or -1 past the end of the file.
    int operator[](uint64_t at) {
        if (at < start_ || at - start_ >= window_.size()) {
            start_ = at;
            window_ = file_.read(at, 1 << 16);
            if (window_.empty())
                return -1;
        }
        return window_[at - start_];
    }

  private:
    const OpenedSource& file_;
    uint64_t start_ = 0;
    Bytes window_;
};

// The trailer closes the file, after the last frame. The decoder reads the first frame only, so a
// file cut after it, in a later frame or before the trailer, would pass for whole.
bool gif_reaches_end(const OpenedSource& file) {
    const uint64_t size = file.size();
    if (size > 13 && file.read(size - 1, 1) == Bytes{0x3B})
        return true;
    // Data after the trailer, or a cut: walk the blocks to tell.
    ByteWalk b(file);
    const int flags = b[10];
    if (flags < 0)
        return false;
    uint64_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    const auto skip_sub_blocks = [&] {
        for (int n = b[at]; n > 0; n = b[at])
            at += 1 + uint64_t(n);
        if (b[at] < 0)
            return false;
        ++at;
        return true;
    };
    for (;;) {
        const int block = b[at];
        if (block == 0x3B)
            return true;
        if (block == 0x21) {
            at += 2;
        } else if (block == 0x2C) {
            const int local = b[at + 9];
            if (local < 0)
                return false;
            at += 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0) + 1;
        } else {
            // Not a block at all: damage the decoder judges, not a cut.
            return block >= 0;
        }
        if (!skip_sub_blocks())
            return false;
    }
}

// The file in memory and a whole RGBA frame of the screen's size.
uint64_t gif_decoder_memory(const SourceHeader& h) {
    return plus(h.file_size, times(times(h.width, h.height), 4));
}

VImage load_gif(const OpenedSource& file, int) {
    return VImage::gifload_source(source_in_memory(file), load_options());
}

void save_gif(const VImage& image, const std::string& path, int) {
    image.gifsave(path.c_str());
}

Bytes save_gif_to_memory(const VImage& image, int) {
    return take_blob(image.gifsave_buffer());
}

// The screen and frame sizes are 16-bit fields: the encoder refuses more ("frame too large").
int gif_largest_side() {
    return 65535;
}

// The frame, its palette indices and the quantiser's copy.
uint64_t gif_encoder_bytes_per_pixel(int) {
    return 10;
}

}  // namespace

ImageFormat gif_format() {
    return {.name = "gif",
            .title = "GIF",
            .extensions = {".gif"},
            .signature = is_gif,
            .traits = gif_traits,
            .read_header = read_gif_header,
            .decoder_memory = gif_decoder_memory,
            .reaches_end = gif_reaches_end,
            .loader = "VipsForeignLoadNsgif",
            .load = load_gif,
            .prepare = prepare_without_profile,
            .save = save_gif,
            .save_to_memory = save_gif_to_memory,
            .encoder_bytes_per_pixel = gif_encoder_bytes_per_pixel,
            .largest_side = gif_largest_side};
}

}  // namespace tolvane
