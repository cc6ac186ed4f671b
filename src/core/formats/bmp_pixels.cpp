/*
 * Turns stored BMP pixels into 8-bit RGB or RGBA. Uncompressed rows go through unpack_row one at a
 * time; run-length codes are expanded by walk_runs into palette indices, which colour_indices maps
 * to colours. The passes over the file take their bytes through a ReadAt in bounded windows, so
 * neither asks for the whole file at once. Where the layout leaves alpha open, alpha_is_set has to
 * run first, since its answer feeds both bands_of and unpack_row.
 */
#include "bmp_pixels.h"

#include <algorithm>
#include <cstring>

namespace tolvane::bmp {
namespace {

// The file's bytes from one offset on, one at a time, through a window of bounded size.
class ByteStream {
  public:
    // Keeps a reference to read, so that function must outlive the stream.
    ByteStream(const ReadAt& read, uint64_t at, uint64_t end) : read_(read), at_(at), end_(end) {}

    // The next byte, or -1 at the end of the file.
    int next() {
        if (pos_ == window_.size()) {
            if (at_ >= end_)
                return -1;
            window_ = read_(at_, static_cast<size_t>(std::min<uint64_t>(end_ - at_, 1 << 16)));
            pos_ = 0;
            // An empty read counts as the end, and moving at_ there makes later calls return -1
            // too. walk_runs relies on this when it checks only the last of several bytes.
            if (window_.empty()) {
                at_ = end_;
                return -1;
            }
            at_ += window_.size();
        }
        return window_[pos_++];
    }

  private:
    const ReadAt& read_;
    uint64_t at_;
    uint64_t end_;
    Bytes window_;
    size_t pos_ = 0;
};

// Least significant byte first: 34 12 in hex gives 0x1234. At most 4 bytes fit the result.
uint32_t little_endian(const unsigned char* p, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

int bands_of(const Layout& layout, bool alpha_set) {
    return layout.may_have_alpha() && (!layout.alpha_when_set || alpha_set) ? 4 : 3;
}

bool alpha_is_set(const Layout& layout, const ReadAt& read) {
    if (!layout.alpha_when_set)
        return false;
    // Rows of 32-bit pixels need no padding: the pixels lie end to end.
    const uint64_t end = layout.data_at + layout.pixel_bytes();
    for (uint64_t at = layout.data_at; at < end;) {
        const Bytes window = read(at, static_cast<size_t>(std::min<uint64_t>(end - at, 1 << 20)));
        if (window.empty())
            return false;
        // Finds the fourth byte of each pixel even when the previous read stopped inside one:
        // after 6 bytes, (4 - 2 + 3) % 4 = 1, so the scan resumes at byte 7, the alpha of the
        // second pixel.
        for (size_t i = (4 - (at - layout.data_at) % 4 + 3) % 4; i < window.size(); i += 4) {
            if (window[i] != 0)
                return true;
        }
        at += window.size();
    }
    return false;
}

void colour_indices(const Layout& layout, const unsigned char* indices, uint64_t count, int bands,
                    unsigned char* out) {
    for (uint64_t i = 0; i < count; ++i, out += bands) {
        const unsigned char* colour = &layout.palette[size_t(indices[i]) * 3];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        if (bands == 4)
            out[3] = 255;
    }
}

void unpack_row(const Layout& layout, const unsigned char* row, uint64_t left, uint64_t count,
                int bands, bool alpha_set, unsigned char* out) {
    switch (layout.packing) {
        case Packing::indexed: {
            const unsigned bits = layout.bit_count;
            const unsigned per_byte = 8 / bits;
            const unsigned top = (1u << bits) - 1;
            for (uint64_t x = left; x < left + count; ++x, out += bands) {
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 10 lies in byte 1 and shifts by 5.
                const unsigned shift = 8 - bits * (unsigned(x % per_byte) + 1);
                const unsigned index = (row[x / per_byte] >> shift) & top;
                const unsigned char* colour = &layout.palette[size_t(index) * 3];
                std::memcpy(out, colour, 3);
                if (bands == 4)
                    out[3] = 255;
            }
            return;
        }
        case Packing::bgr:
            for (uint64_t x = left; x < left + count; ++x, out += bands) {
                const unsigned char* p = row + x * 3;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                if (bands == 4)
                    out[3] = 255;
            }
            return;
        case Packing::masked: {
            const unsigned size = layout.bit_count / 8;
            const bool alpha = bands == 4 && (!layout.alpha_when_set || alpha_set);
            for (uint64_t x = left; x < left + count; ++x, out += bands) {
                const uint32_t v = little_endian(row + x * size, size);
                out[0] = layout.red.of(v);
                out[1] = layout.green.of(v);
                out[2] = layout.blue.of(v);
                if (bands == 4)
                    out[3] = alpha ? layout.alpha.of(v) : 255;
            }
            return;
        }
        case Packing::rle8:
        case Packing::rle4:
            return;  // walked whole by walk_runs
    }
}

RunsEnd walk_runs(const Layout& layout, const ReadAt& read, uint64_t file_size,
                  unsigned char* plane) {
    ByteStream in(read, layout.data_at, file_size);
    const uint64_t width = layout.width;
    const uint64_t height = layout.height;
    const bool four = layout.packing == Packing::rle4;
    uint64_t x = 0;
    uint64_t r = 0;  // the stored row, 0 the first one
    unsigned char* row = nullptr;
    const auto enter_row = [&] {
        // Null without a plane or past the last row, and put then counts pixels without writing
        // them. In a bottom-up image of 4 rows, stored row 0 lands in image row 3.
        row =
            plane && r < height ? plane + (layout.top_down ? r : height - 1 - r) * width : nullptr;
    };
    enter_row();
    // Pixels of one code, clipped to the row.
    const auto put = [&](unsigned index) {
        if (x < width && row)
            row[x] = static_cast<unsigned char>(index);
        // Stopping at width lets at_end recognise a finished row however much was clipped.
        x = std::min(x + 1, width);
    };
    // The data ran out: whole only when the last pixel of the last row was reached.
    const auto at_end = [&] {
        // A file without its end code is thus still complete once its last row is full.
        return r >= height || (r + 1 == height && x >= width) ? RunsEnd::complete
                                                              : RunsEnd::cut_short;
    };
    while (r < height) {
        const int count = in.next();
        const int code = in.next();
        // The stream keeps returning -1 after its end, so testing the second byte covers both.
        if (code < 0)
            return at_end();
        if (count > 0) {
            // In the 4-bit form the two halves alternate: count 5 with code 0x3A gives 3, A, 3, A,
            // 3.
            for (int i = 0; i < count && x < width; ++i)
                put(four ? (i % 2 == 0 ? code >> 4 : code & 15) : code);
            continue;
        }
        if (code == 0) {  // end of line
            x = 0;
            ++r;
            enter_row();
        } else if (code == 1) {  // end of bitmap
            return RunsEnd::complete;
        } else if (code == 2) {  // delta: the pixels skipped keep index 0
            const int dx = in.next();
            const int dy = in.next();
            // Covers a missing dx as well, before either value is converted to unsigned.
            if (dy < 0)
                return at_end();
            x = std::min(x + uint64_t(dx), width);
            r += uint64_t(dy);
            enter_row();
        } else {  // absolute: `code` pixels, in bytes padded to an even count
            // code is at least 3 here. Five 4-bit pixels take 3 bytes and one of padding; three
            // take 2 and none. Bytes past the end of the row are still consumed, or the next code
            // would be read from the wrong place.
            const int bytes = four ? (code + 1) / 2 : code;
            int pixels = 0;
            for (int i = 0; i < bytes; ++i) {
                const int b = in.next();
                if (b < 0)
                    return at_end();
                if (four) {
                    put(unsigned(b) >> 4);
                    // With an odd code the low half of the last byte is filler and is not put.
                    if (++pixels < code)
                        put(unsigned(b) & 15);
                    ++pixels;
                } else {
                    put(unsigned(b));
                }
            }
            if (bytes % 2 != 0 && in.next() < 0)
                return at_end();
        }
    }
    return RunsEnd::complete;
}

}  // namespace tolvane::bmp
