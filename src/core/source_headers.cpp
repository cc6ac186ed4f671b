/*
 * Recognises image formats by their leading bytes and reads from their headers whether pixels are
 * palette indices, bilevel or keyed to one colour. The signature tests look only at `head`. The
 * traits functions do not repeat those tests, so the matching one must have passed first; PNG and
 * TIFF also go back to the file through `read`. A header too short to read leaves the default
 * traits.
 */
#include "source_headers.h"

#include "core/tiff_directory.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace tolvane::headers {
namespace {

bool starts_with(const Bytes& bytes, std::string_view prefix, size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// Does no bounds check: the caller must already hold four bytes from `at`.
uint32_t u32_be(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           uint32_t(b[at + 3]);
}

// Chunks are walked by their headers alone; a file with more chunks than this before its image
// data is not worth reading further.
constexpr int kMaxPngChunks = 1000;

}  // namespace

bool is_png(const Bytes& head) {
    return starts_with(head, "\x89PNG\r\n\x1a\n");
}

bool is_jpeg(const Bytes& head) {
    return starts_with(head, "\xFF\xD8\xFF");
}

bool is_gif(const Bytes& head) {
    return starts_with(head, "GIF87a") || starts_with(head, "GIF89a");
}

bool is_webp(const Bytes& head) {
    return starts_with(head, "RIFF") && starts_with(head, "WEBP", 8);
}

bool is_tiff(const Bytes& head) {
    using std::string_view;
    // The explicit length keeps the null byte in the signature; without it "MM\0*" would end at
    // the null and match anything starting with "MM".
    return starts_with(head, string_view("II*\0", 4)) ||
           starts_with(head, string_view("MM\0*", 4)) ||
           starts_with(head, string_view("II+\0", 4)) || starts_with(head, string_view("MM\0+", 4));
}

bool is_bmp(const Bytes& head) {
    return starts_with(head, "BM");
}

SourceTraits png_traits(const Bytes& head, const ReadAt& read) {
    SourceTraits traits;
    if (head.size() < 26 || !starts_with(head, "IHDR", 12))
        return traits;
    const unsigned bit_depth = head[24], colour_type = head[25];
    traits.palette = colour_type == 3;
    traits.bilevel = colour_type == 0 && bit_depth == 1;
    // Other colour types skip the walk, so a palette image is never marked keyed, even with a
    // tRNS.
    if (colour_type != 0 && colour_type != 2)
        return traits;
    // The chunks after IHDR, up to the image data: a tRNS among them keys one colour.
    uint64_t at = 8;
    for (int chunk = 0; chunk < kMaxPngChunks; ++chunk) {
        const Bytes header = read(at, 8);
        if (header.size() < 8)
            break;
        if (starts_with(header, "tRNS", 4)) {
            traits.keyed = true;
            break;
        }
        if (starts_with(header, "IDAT", 4) || starts_with(header, "IEND", 4))
            break;
        // A 13-byte IHDR at 8 leads to 8 + 12 + 13 = 33. The sum is 64-bit, so a huge length
        // cannot wrap and send the walk backwards.
        at += 12 + uint64_t{u32_be(header, 0)};  // length, type, data, CRC
    }
    return traits;
}

SourceTraits gif_traits(const Bytes&, const ReadAt&) {
    return {.palette = true};
}

SourceTraits tiff_traits(const Bytes& head, const ReadAt& read) {
    SourceTraits traits;
    if (head.size() < 8 || head[2] == '+' || head[3] == '+')
        return traits;  // BigTIFF: plain filtering applies
    const TiffDirectory dir(read, 0);
    const auto photometric = dir.first_number(262);
    // BitsPerSample repeats its value per sample: several values are never bilevel.
    const auto* bits_entry = dir.find(258);
    // Three samples of 8 bits have count 3 and give 0, as does an unreadable value; neither passes
    // the bilevel test.
    const uint64_t bits = !bits_entry              ? 1
                          : bits_entry->count != 1 ? 0
                                                   : dir.first_number(258).value_or(0);
    traits.palette = photometric == 3u;
    traits.bilevel = (photometric == 0u || photometric == 1u) && bits == 1 &&
                     dir.first_number(277).value_or(1) == 1;
    return traits;
}

SourceTraits bmp_traits(const Bytes& head, const ReadAt&) {
    SourceTraits traits;
    if (head.size() < 30)
        return traits;
    const uint32_t header_size =
        head[14] | head[15] << 8 | head[16] << 16 | uint32_t(head[17]) << 24;
    // The 12-byte header stores width and height in two bytes each instead of four, which puts its
    // bit count at 24 rather than 28.
    const unsigned bit_count =
        header_size == 12 ? (head[24] | head[25] << 8) : (head[28] | head[29] << 8);
    traits.palette = bit_count > 1 && bit_count <= 8;
    traits.bilevel = bit_count == 1;
    return traits;
}

}  // namespace tolvane::headers
