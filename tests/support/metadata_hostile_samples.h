#pragma once

// Files whose metadata is hostile to the metadata library: a deep raw-camera structure, EXIF
// entries sharing one value, maker notes of many entries, XMP of many properties, IPTC of many
// datasets. Shared by the tests and the hostile-input benchmark, which makes larger ones.
#include "hostile_samples.h"

#include <vips/vips8>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvane::testing {

// A small grey picture to carry the metadata.
inline vips::VImage grey_square() {
    return vips::VImage::black(16, 16)
        .new_from_image(std::vector<double>{90, 90, 90})
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline std::string be16(uint32_t v) {
    return {char(v >> 8 & 0xFF), char(v & 0xFF)};
}

inline std::string encoded(const vips::VImage& image, const char* suffix) {
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &data, &size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// A CIFF (raw camera) structure of heaps nested `depth` deep, each the only entry of its parent.
inline std::string nested_ciff(int depth) {
    std::string heap = le16(0) + le32(0);
    for (int level = 0; level < depth; ++level) {
        const uint32_t size = uint32_t(heap.size());
        heap += le16(1) + le16(0x300A) + le32(size) + le32(0) + le32(size);
    }
    return "II" + le32(26) + "HEAPCCDR" + le32(0x10002) + std::string(8, '\0') + heap;
}

// A little-endian EXIF block of `entries` entries, all pointing at one value of `value_size`.
inline std::string exif_sharing_one_value(int entries, uint32_t value_size) {
    std::string tiff = "II*" + std::string(1, '\0') + le32(8) + le16(uint32_t(entries));
    const uint32_t value_at = 8 + 2 + uint32_t(entries) * 12 + 4;
    for (int i = 0; i < entries; ++i)
        tiff += le16(0x9000 + uint32_t(i)) + le16(7) + le32(value_size) + le32(value_at);
    return tiff + le32(0) + std::string(value_size, 'x');
}

inline std::string webp_with_exif(const std::string& tiff) {
    const std::string plain = encoded(grey_square(), ".webp[lossless,strip]");
    std::string image;  // its image chunk, without the EXIF block libvips adds of its own
    for (size_t at = 12; at + 8 <= plain.size();) {
        const uint32_t size = uint8_t(plain[at + 4]) | uint8_t(plain[at + 5]) << 8 |
                              uint8_t(plain[at + 6]) << 16 | uint32_t(uint8_t(plain[at + 7])) << 24;
        if (plain.compare(at, 3, "VP8") == 0 && plain[at + 3] != 'X')
            image = plain.substr(at, 8 + size + size % 2);
        at += 8 + size + size % 2;
    }
    std::string vp8x = "VP8X" + le32(10) + std::string("\x08\0\0\0", 4);
    vp8x += le16(15) + std::string(1, '\0') + le16(15) + std::string(1, '\0');
    std::string exif = "EXIF" + le32(uint32_t(tiff.size())) + tiff;
    if (tiff.size() % 2)
        exif += '\0';
    const std::string body = "WEBP" + vp8x + image + exif;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

inline std::string xmp_packet(const std::string& properties) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:t=\"http://tolvane.test/t/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

inline std::string png_with_xmp(const vips::VImage& pixels, const std::string& packet) {
    const std::string plain = encoded(pixels, ".png[strip]");
    const std::string chunk =
        png_chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet);
    return plain.substr(0, 33) + chunk + plain.substr(33);  // after the signature and IHDR
}

inline std::string many_properties(int count) {
    std::string properties;
    for (int i = 0; i < count; ++i)
        properties += "<t:p" + std::to_string(i) + ">v</t:p" + std::to_string(i) + ">";
    return properties;
}

// A JPEG whose APP13 segments hold `count` IPTC LocationName datasets. Beyond what one segment
// holds, the editor's resources go on in the next segments, each with its own signature, as the
// metadata library joins them again.
inline std::string jpeg_with_places(int count) {
    std::string iim;
    for (int i = 0; i < count; ++i)
        iim += "\x1C\x02\x1B" + be16(2) + "Br";
    const std::string resources =
        "8BIM" + be16(0x0404) + std::string(2, '\0') + be32(uint32_t(iim.size())) + iim;
    const std::string signature("Photoshop 3.0\0", 14);
    const size_t per_segment = 0xFFFF - 2 - signature.size();
    const std::string plain = encoded(grey_square(), ".jpg[strip]");
    std::string jpeg = plain.substr(0, 2);
    for (size_t at = 0; at < resources.size(); at += per_segment) {
        const std::string payload = signature + resources.substr(at, per_segment);
        jpeg += "\xFF\xED" + be16(uint32_t(payload.size() + 2)) + payload;
    }
    return jpeg + plain.substr(2);
}

// ---- Maker notes: a camera maker's directories inside the EXIF block, which the metadata library
// parses for the makes it knows.

struct TiffEntry {
    uint32_t tag = 0;
    uint32_t type = 7;  // undefined bytes
    uint32_t count = 0;
    uint32_t value = 0;  // the value itself when it fits in four bytes, else where it lies
};

// A directory of `entries`, then the offset of the next one, in either byte order.
inline std::string tiff_directory(const std::vector<TiffEntry>& entries, uint32_t next = 0,
                                  bool little = true) {
    const auto u16 = [little](uint32_t v) { return little ? le16(v) : be16(v); };
    const auto u32 = [little](uint32_t v) { return little ? le32(v) : be32(v); };
    std::string out = u16(uint32_t(entries.size()));
    for (const TiffEntry& e : entries) {
        out += u16(e.tag) + u16(e.type) + u32(e.count);
        out += e.type == 3 && e.count == 1 ? u16(e.value) + u16(0) : u32(e.value);
    }
    return out + u32(next);
}

// Makes a maker note knowing the offset, from the TIFF header, where it will lie.
using MakerNoteAt = std::function<std::string(uint32_t at)>;

// A little-endian TIFF structure whose first directory names the camera's `make` and whose EXIF
// directory holds the maker note `note` makes. With `side`, a whole grey TIFF file of that many
// pixels a side, its pixels before the EXIF directory.
inline std::string tiff_with_maker_note(const std::string& make, const MakerNoteAt& note,
                                        uint32_t side = 0) {
    const uint32_t count = side > 0 ? 11 : 2;
    const uint32_t make_at = 8 + 2 + 12 * count + 4;
    const uint32_t make_size = uint32_t(make.size()) + 1;
    const uint32_t pixels_at = make_at + make_size + make_size % 2;
    const uint32_t pixels = side * side + side * side % 2;
    const uint32_t exif_at = pixels_at + pixels;
    const uint32_t note_at = exif_at + 2 + 12 + 4;
    const std::string made = note(note_at);
    std::vector<TiffEntry> first;
    if (side > 0)
        first = {
            {256, 4, 1, side}, {257, 4, 1, side}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1}};
    uint32_t inline_make = 0;  // a Make of up to four bytes lies in its entry
    for (size_t i = make.size(); i-- > 0;)
        inline_make = inline_make << 8 | uint8_t(make[i]);
    first.push_back({271, 2, make_size, make_size <= 4 ? inline_make : make_at});
    if (side > 0)
        first.insert(
            first.end(),
            {{273, 4, 1, pixels_at}, {277, 3, 1, 1}, {278, 4, 1, side}, {279, 4, 1, side * side}});
    first.push_back({34665, 4, 1, exif_at});
    std::string tiff = "II*" + std::string(1, '\0') + le32(8) + tiff_directory(first);
    tiff += make + std::string(pixels_at - make_at - uint32_t(make.size()), '\0');
    tiff += std::string(pixels, char(90));
    tiff += tiff_directory({{37500, 7, uint32_t(made.size()), note_at}});
    return tiff + made;
}

// A maker note of the simplest kind the library parses, a Canon one: a bare directory whose
// offsets count from the TIFF header. Its `entries` entries all point at one value of
// `value_size` bytes, inside the note after the directory unless `value_at` puts it elsewhere.
inline MakerNoteAt canon_note_sharing_one_value(int entries, uint32_t value_size,
                                                uint32_t value_at = 0) {
    return [=](uint32_t at) {
        const uint32_t directory_size = 2 + 12 * uint32_t(entries) + 4;
        std::vector<TiffEntry> list;
        for (int i = 0; i < entries; ++i)
            list.push_back({0x4000 + uint32_t(i), 7, value_size,
                            value_at != 0 ? value_at : at + directory_size});
        return tiff_directory(list) + std::string(value_at != 0 ? 0 : value_size, 'v');
    };
}

inline std::string jpeg_with_exif(const std::string& tiff) {
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::string plain = encoded(grey_square(), ".jpg[strip]");
    return plain.substr(0, 2) + "\xFF\xE1" + be16(uint32_t(payload.size() + 2)) + payload +
           plain.substr(2);
}

}  // namespace tolvane::testing
