#pragma once

// Files whose metadata is hostile to the metadata library: a deep raw-camera structure, EXIF
// entries sharing one value, XMP of many properties, IPTC of many datasets. Shared by the tests and
// the hostile-input benchmark, which makes larger ones.
#include "hostile_samples.h"

#include <vips/vips8>

#include <cstdint>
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

}  // namespace tolvane::testing
