#include "metadata_copy.h"

#include "core/failure.h"
#include "core/formats/byte_reading.h"
#include "core/writing/maker_note_walk.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

using namespace bytes;

enum class Kind { none, exif, xmp, iptc };

[[noreturn]] void too_large(const char* kind, uint64_t size, uint64_t limit) {
    throw FailureError(
        FailureKind::metadata_too_large,
        {{"kind", kind}, {"size", std::to_string(size)}, {"limit", std::to_string(limit)}});
}

[[noreturn]] void too_many(FailureKind kind, uint64_t limit) {
    throw FailureError(kind, {{"limit", std::to_string(limit)}});
}

// The sizes of each kind, summed over the blocks of a file, checked as each block is met.
struct Tally {
    uint64_t exif = 0;
    uint64_t xmp = 0;
    uint64_t iptc = 0;

    void add(Kind kind, uint64_t size) {
        if (kind == Kind::exif && (exif = plus(exif, size)) > MAX_EXIF_BYTES)
            too_large("EXIF", exif, MAX_EXIF_BYTES);
        if (kind == Kind::xmp && (xmp = plus(xmp, size)) > MAX_XMP_BYTES)
            too_large("XMP", xmp, MAX_XMP_BYTES);
        if (kind == Kind::iptc && (iptc = plus(iptc, size)) > MAX_IPTC_BYTES)
            too_large("IPTC", iptc, MAX_IPTC_BYTES);
    }
};

ReadAt reading(const std::string& block) {
    return [&block](uint64_t offset, size_t n) {
        if (offset >= block.size())
            return Bytes();
        const size_t end = size_t(std::min<uint64_t>(block.size(), offset + n));
        return Bytes(block.begin() + long(offset), block.begin() + long(end));
    };
}

// Walks the directories of a TIFF structure as the metadata library will: the chain from the first
// one and the EXIF, GPS, interoperability and sub-image directories they point to. Counts the
// entries and the bytes of values it will copy, one copy per entry, so that entries sharing one
// large value count as many times as the library copies it. With `copy`, the structure is a whole
// TIFF file: only its first page's directories are the metadata (the directories chained after
// it are the file's other pages, and the library stops after four of them), so the walk leaves
// that chain and notes where the first directory points to it, for the library to read none of
// it; every block the library will read is noted there.
void measure_tiff(const ReadAt& read, uint64_t base, Tally& tally, MetadataCopy* copy = nullptr) {
    const bool whole_file = copy != nullptr;
    const auto read_there = [copy](uint64_t offset, uint64_t size) {
        if (copy != nullptr && size > 0)
            copy->blocks.push_back({offset, size});
    };
    read_there(base, 8);
    const Bytes head = read(base, 8);
    if (head.size() < 8 || !(has(head, 0, "II") || has(head, 0, "MM")))
        return;
    const bool little = head[0] == 'I';
    const auto u16 = [little](const Bytes& b, size_t at) {
        return little ? le16(b, at) : be16(b, at);
    };
    const auto u32 = [little](const Bytes& b, size_t at) {
        return little ? le32(b, at) : be32(b, at);
    };
    if (u16(head, 2) != 42)
        return;  // BigTIFF and the like: the library does not read them
    static constexpr uint64_t type_sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const uint64_t first_directory = u32(head, 4);
    std::vector<uint64_t> directories{first_directory};
    std::set<uint64_t> seen;
    uint64_t entries = 0;
    uint64_t extra = 0;
    uint64_t layout = 0;
    for (int steps = 0; !directories.empty() && steps < MAX_BLOCKS; ++steps) {
        const uint64_t at = directories.back();
        directories.pop_back();
        if (at == 0 || !seen.insert(at).second)
            continue;
        const Bytes count_bytes = read(base + at, 2);
        if (count_bytes.size() < 2)
            continue;
        const uint64_t count = u16(count_bytes, 0);
        if ((entries += count) > MAX_EXIF_ENTRIES)
            too_many(FailureKind::too_many_exif_entries, MAX_EXIF_ENTRIES);
        const bool first_page = whole_file && at == first_directory;
        read_there(base + at, 2 + count * 12 + 4);
        const Bytes raw = read(base + at + 2, size_t(count * 12 + 4));
        for (size_t e = 0; e + 12 <= raw.size(); e += 12) {
            const uint32_t tag = u16(raw, e);
            const uint32_t type = u16(raw, e + 2);
            const uint64_t size =
                times(u32(raw, e + 4), type < std::size(type_sizes) ? type_sizes[type] : 1);
            const uint64_t value = u32(raw, e + 8);
            // The library reads each value that does not fit its entry where it lies.
            if (size > 4)
                read_there(base + value, size);
            switch (tag) {
                case 273:
                case 279:
                case 324:
                case 325:  // where the pixels lie: one number per strip
                    if (!whole_file)
                        tally.add(Kind::exif, size);
                    else if ((layout = plus(layout, size)) > MAX_TIFF_LAYOUT_BYTES)
                        too_large("StripOffsets/TileOffsets", layout, MAX_TIFF_LAYOUT_BYTES);
                    break;
                case 700:
                    tally.add(Kind::xmp, size);
                    break;
                case 33723:
                    tally.add(Kind::iptc, size);
                    break;
                case 34377:
                case 34675:  // an editor's resources, the colour profile
                    if ((extra = plus(extra, size)) > MAX_TIFF_EXTRA_BYTES)
                        too_large("ICC/Photoshop", extra, MAX_TIFF_EXTRA_BYTES);
                    break;
                case 37500:
                case 50740:  // a maker note the library parses counts by its entries
                    if (const auto note =
                            maker_note_cost(read, base, little, value, size, read_there)) {
                        if ((entries += note->entries) > MAX_EXIF_ENTRIES)
                            too_many(FailureKind::too_many_exif_entries, MAX_EXIF_ENTRIES);
                        // Never below its own size, which the library copies before parsing it.
                        tally.add(Kind::exif, std::max(size, note->bytes));
                        break;
                    }
                    [[fallthrough]];
                default:
                    if (size > 4)
                        tally.add(Kind::exif, size);
            }
            if (tag == 34665 || tag == 34853 || tag == 40965)
                directories.push_back(value);
            if (tag == 330 && size <= 4)
                directories.push_back(value);
            if (tag == 330 && size > 4) {
                const Bytes offsets = read(base + value, size_t(std::min<uint64_t>(size, 64)));
                for (size_t o = 0; o + 4 <= offsets.size(); o += 4)
                    directories.push_back(u32(offsets, o));
            }
        }
        if (first_page)
            copy->cleared.push_back({base + at + 2 + count * 12, 4});
        else if (raw.size() == count * 12 + 4)
            directories.push_back(u32(raw, size_t(count * 12)));
    }
}

// The values the library copies, one copy per entry, count against the EXIF limit too.
void measure_exif(const std::string& block) {
    const size_t lead = block.compare(0, 6, std::string("Exif\0\0", 6)) == 0 ? 6 : 0;
    Tally values;
    measure_tiff(reading(block), lead, values);
}

// Property elements and attributes, counted from above: every opening tag and every attribute.
// The library's parse grows with their square (4,000 took 1.6 s, 32,000 over a minute).
void measure_xmp(std::string_view packet) {
    uint64_t nodes = 0;
    for (size_t at = packet.find('<'); at != std::string_view::npos; at = packet.find('<', at + 1))
        nodes += at + 1 < packet.size() && packet[at + 1] != '/' && packet[at + 1] != '?';
    for (size_t at = packet.find('='); at != std::string_view::npos; at = packet.find('=', at + 1))
        nodes += at + 1 < packet.size() && (packet[at + 1] == '"' || packet[at + 1] == '\'');
    if (nodes > MAX_XMP_NODES)
        too_many(FailureKind::too_many_xmp_properties, MAX_XMP_NODES);
}

// Datasets counted from above: each begins with the tag marker and a record number.
void measure_iptc(std::string_view data) {
    uint64_t datasets = 0;
    for (size_t at = 0; at + 1 < data.size(); ++at)
        datasets += data[at] == 0x1C && data[at + 1] >= 1 && data[at + 1] <= 9;
    if (datasets > MAX_IPTC_DATASETS)
        too_many(FailureKind::too_many_iptc_datasets, MAX_IPTC_DATASETS);
}

void measure(Kind kind, std::string_view content) {
    if (kind == Kind::exif)
        measure_exif(std::string(content));
    if (kind == Kind::xmp)
        measure_xmp(content);
    if (kind == Kind::iptc)
        measure_iptc(content);
}

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// ---- JPEG: the APP1 segments of EXIF and XMP, the APP13 segments of IPTC.

Kind jpeg_kind(uint32_t marker, const Bytes& lead) {
    if (marker == 0xE1 && has(lead, 0, std::string_view("Exif\0\0", 6)))
        return Kind::exif;
    if (marker == 0xE1 && has(lead, 0, "http://ns.adobe.com/"))
        return Kind::xmp;
    if (marker == 0xED && has(lead, 0, "Photoshop 3.0"))
        return Kind::iptc;
    return Kind::none;
}

size_t content_start(Kind kind, const std::string& payload) {
    if (kind == Kind::xmp)
        return std::min(payload.size(), payload.find('\0') + 1);
    return 0;
}

std::string jpeg_copy(const OpenedSource& file, Tally& tally) {
    std::string copy = "\xFF\xD8";
    uint64_t at = 2;
    for (int steps = 0; steps < MAX_BLOCKS; ++steps) {
        const Bytes head = file.read(at, 4);
        if (head.size() < 2 || head[0] != 0xFF)
            break;
        const uint32_t marker = head[1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || head.size() < 4)
            break;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const uint32_t length = be16(head, 2);
        if (length < 2)
            break;
        const Kind kind = jpeg_kind(marker, file.read(at + 4, 40));
        if (kind != Kind::none) {
            tally.add(kind, length - 2);
            const std::string payload = as_text(file.read(at + 4, length - 2));
            measure(kind, std::string_view(payload).substr(content_start(kind, payload)));
            copy += as_text(file.read(at, 4)) + payload;
        }
        at += 2 + length;
    }
    return copy + "\xFF\xD9";
}

// ---- PNG: eXIf, and the text chunks the library reads metadata from.

// Inflates at most `limit` bytes; more throws, since only the limit's excess can be at stake.
std::string inflated(std::string_view data, const char* kind, uint64_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    std::string out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (out.size() > limit) {
            inflateEnd(&z);
            too_large(kind, out.size(), limit);
        }
        if (z.avail_out != 0 && status == Z_OK && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    return out;
}

Kind png_text_kind(std::string_view keyword) {
    if (keyword == "XML:com.adobe.xmp" || keyword == "Raw profile type xmp")
        return Kind::xmp;
    if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1")
        return Kind::exif;
    if (keyword == "Raw profile type iptc")
        return Kind::iptc;
    return Kind::none;
}

// A raw profile's text: a header of three lines, then the bytes in hexadecimal.
std::string from_hex(std::string_view text) {
    size_t at = 0;
    for (int lines = 0; lines < 3 && at != std::string_view::npos; ++lines)
        at = text.find('\n', at + (lines > 0));
    std::string out;
    int high = -1;
    for (size_t i = at == std::string_view::npos ? text.size() : at; i < text.size(); ++i) {
        const char c = text[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += char(high << 4 | v);
            high = -1;
        }
    }
    return out;
}

const char* kind_name(Kind kind) {
    return kind == Kind::exif ? "EXIF" : kind == Kind::xmp ? "XMP" : "IPTC";
}

uint64_t kind_limit(Kind kind) {
    return kind == Kind::exif ? MAX_EXIF_BYTES : kind == Kind::xmp ? MAX_XMP_BYTES : MAX_IPTC_BYTES;
}

// The text a tEXt, zTXt or iTXt chunk holds, inflated within the kind's limit (twice that for
// hexadecimal).
std::string png_text(const std::string& type, const std::string& data, Kind kind, bool raw) {
    const uint64_t limit = plus(times(kind_limit(kind), raw ? 2 : 1), 4096);
    size_t at = data.find('\0');
    if (at == std::string::npos)
        return {};
    ++at;
    if (type == "tEXt")
        return data.substr(at);
    if (type == "zTXt")
        return inflated(std::string_view(data).substr(std::min(data.size(), at + 1)),
                        kind_name(kind), limit);
    if (at + 2 > data.size())
        return {};
    const bool compressed = data[at] != 0;
    at += 2;
    for (int skip = 0; skip < 2; ++skip) {  // language, translated keyword
        const size_t end = data.find('\0', at);
        at = end == std::string::npos ? data.size() : end + 1;
    }
    const std::string_view text = std::string_view(data).substr(std::min(at, data.size()));
    return compressed ? inflated(text, kind_name(kind), limit) : std::string(text);
}

std::string png_copy(const OpenedSource& file, Tally& tally) {
    std::string copy = "\x89PNG\r\n\x1A\n";
    uint64_t at = 8;
    for (int steps = 0; steps < MAX_BLOCKS; ++steps) {
        const Bytes head = file.read(at, 8);
        if (head.size() < 8)
            break;
        const uint64_t length = be32(head, 0);
        const std::string type = as_text(Bytes(head.begin() + 4, head.end()));
        if (type == "IEND" || length > 0x7FFFFFFF)
            break;
        Kind kind = Kind::none;
        bool raw = false;
        if (type == "eXIf") {
            kind = Kind::exif;
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const Bytes lead = file.read(at + 8, 80);
            const std::string keyword = as_text(lead).substr(0, as_text(lead).find('\0'));
            kind = png_text_kind(keyword);
            raw = keyword.rfind("Raw profile", 0) == 0;
        }
        if (type == "IHDR" || kind != Kind::none) {
            // The stored chunk counts against its kind, before it is read; then its contents.
            const uint64_t stored_limit = plus(times(kind_limit(kind), raw ? 2 : 1), 4096);
            if (kind != Kind::none && length > stored_limit)
                too_large(kind_name(kind), length, kind_limit(kind));
            const std::string chunk = as_text(file.read(at, size_t(length + 12)));
            if (kind == Kind::exif && type == "eXIf") {
                tally.add(kind, length);
                measure(kind, std::string_view(chunk).substr(8, size_t(length)));
            } else if (kind != Kind::none) {
                std::string text = png_text(type, chunk.substr(8, size_t(length)), kind, raw);
                if (raw)
                    text = from_hex(text);
                tally.add(kind, text.size());
                measure(kind, text);
            }
            copy += chunk;
        }
        at += 12 + length;
    }
    return copy + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

// ---- WebP: its extended header and its EXIF and XMP chunks.

std::string webp_copy(const OpenedSource& file, Tally& tally) {
    std::string chunks;
    uint64_t at = 12;
    for (int steps = 0; steps < MAX_BLOCKS; ++steps) {
        const Bytes head = file.read(at, 8);
        if (head.size() < 8)
            break;
        const std::string type = as_text(Bytes(head.begin(), head.begin() + 4));
        const uint64_t length = le32(head, 4);
        const uint64_t stored = length + (length & 1);
        const Kind kind = type == "EXIF" ? Kind::exif : type == "XMP " ? Kind::xmp : Kind::none;
        if (type == "VP8X" || kind != Kind::none) {
            if (kind != Kind::none)
                tally.add(kind, length);
            const std::string chunk = as_text(file.read(at, size_t(8 + stored)));
            if (kind != Kind::none)
                measure(kind, std::string_view(chunk).substr(8));
            chunks += chunk;
        }
        at += 8 + stored;
    }
    std::string copy = "RIFF";
    const uint64_t size = 4 + chunks.size();
    for (int shift = 0; shift < 32; shift += 8)
        copy += char(size >> shift & 0xFF);
    return copy + "WEBP" + chunks;
}

}  // namespace

MetadataCopy metadata_copy(const OpenedSource& file, const ImageFormat& format) {
    Tally tally;
    MetadataCopy copy;
    if (format.name == "jpg")
        copy.bytes = jpeg_copy(file, tally);
    else if (format.name == "png")
        copy.bytes = png_copy(file, tally);
    else if (format.name == "webp")
        copy.bytes = webp_copy(file, tally);
    else if (format.name == "tiff") {
        measure_tiff(file.reader(), 0, tally, &copy);
        copy.whole_file = true;
    }
    return copy;
}

}  // namespace tolvane
