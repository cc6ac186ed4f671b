#include "maker_note_walk.h"

#include "core/formats/byte_reading.h"
#include "core/formats/tiff_directory.h"
#include "core/writing/metadata_copy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace tolvane {
namespace {

using namespace bytes;
using namespace std::string_view_literals;

// The library takes a directory of more entries for garbage and reads none of them; it skips a
// value whose count reaches the second; it follows at most the third of the directories one entry
// points to.
constexpr uint32_t MAX_DIRECTORY_ENTRIES = 256;
constexpr uint64_t MAX_VALUE_COUNT = 0x10000000;
constexpr uint32_t MAX_SUB_DIRECTORIES = 9;
// Offsets and sizes of one preview: a real one is a single piece.
constexpr uint64_t MAX_PREVIEW_PIECES = 4096;

// What a maker-note directory holds beyond plain entries, as the library's tables say.
enum class Group {
    plain,          // Canon, Nikon types 1 and 2, Olympus type 1, Fujifilm, Panasonic, Sigma...
    olympus2,       // sub-directories of equipment, camera settings, raw development...
    olympus2_part,  // one of those, whose next pointer the library reads as one more entry
    nikon3,         // a preview directory at 0x0011
    samsung,        // a preview directory at 0x0035
    sony1,          // a directory of the Minolta kind at 0xb028
    minolta,        // a preview at 0x0088, of the size at 0x0089
    preview,        // a preview at 0x0201, of the size at 0x0202
    pentax,         // a preview at 0x0004, of the size at 0x0003
    // Past the first directory an entry points to, the library reads each as a directory of the
    // kind it numbers next to the first, which may be any of the above: all their rules apply.
    any,
};

std::optional<Group> sub_directory(Group group, uint32_t tag) {
    if (group == Group::any) {
        for (const Group kind : {Group::nikon3, Group::samsung, Group::sony1, Group::olympus2}) {
            if (sub_directory(kind, tag))
                return Group::any;
        }
    }
    if (group == Group::nikon3 && tag == 0x0011)
        return Group::preview;
    if (group == Group::samsung && tag == 0x0035)
        return Group::preview;
    if (group == Group::sony1 && tag == 0xb028)
        return Group::minolta;
    const bool olympus_part =
        (tag >= 0x2010 && tag <= 0x2050 && (tag & 0xF) == 0) || tag == 0x2031 ||
        (tag >= 0x2100 && tag <= 0x2900 && (tag & 0xFF) == 0) || tag == 0x3000;
    if (group == Group::olympus2 && olympus_part)
        return Group::olympus2_part;
    return std::nullopt;
}

struct PreviewTags {
    uint32_t data = 0;
    uint32_t size = 0;
};

std::optional<PreviewTags> preview_tags(Group group) {
    if (group == Group::minolta)
        return PreviewTags{0x0088, 0x0089};
    if (group == Group::preview)
        return PreviewTags{0x0201, 0x0202};
    if (group == Group::pentax)
        return PreviewTags{0x0004, 0x0003};
    return std::nullopt;
}

// How the library reads one maker note.
struct Layout {
    Group group = Group::plain;
    bool header_ok = true;       // else the library reads nothing of it
    uint64_t directory = 0;      // from the note's start
    std::optional<bool> little;  // its own byte order, else the image's
    uint64_t base = 0;           // what its offsets count from, from the TIFF header
};

Layout laid_out(Group group, uint64_t directory, uint64_t base = 0,
                std::optional<bool> little = std::nullopt) {
    Layout layout;
    layout.group = group;
    layout.directory = directory;
    layout.base = base;
    layout.little = little;
    return layout;
}

Layout plain(uint64_t directory) {
    return laid_out(Group::plain, directory);
}

Layout checked(bool header_ok, Layout layout) {
    layout.header_ok = header_ok;
    return layout;
}

uint32_t u16_in(bool little, const Bytes& b, size_t at) {
    return little ? le16(b, at) : be16(b, at);
}
uint32_t u32_in(bool little, const Bytes& b, size_t at) {
    return little ? le32(b, at) : be32(b, at);
}

// The layout of a note of `size` bytes at `at`, whose first bytes are `head`, by the camera's
// make: the first of the library's makes that begins it, then the note's signature. Nothing when
// the library keeps the note whole; each kind needs at least its header and one entry.
std::optional<Layout> layout_of(std::string_view make, const Bytes& head, uint64_t size,
                                uint64_t at) {
    static constexpr std::array<std::string_view, 14> makes = {
        "Canon",     "FOVEON", "FUJI",  "KONICA MINOLTA", "Minolta", "NIKON", "OLYMPUS",
        "Panasonic", "PENTAX", "RICOH", "SAMSUNG",        "SIGMA",   "SONY",  "CASIO"};
    const auto known = std::find_if(makes.begin(), makes.end(), [&](std::string_view m) {
        return make.substr(0, m.size()) == m;
    });
    if (known == makes.end())
        return std::nullopt;
    const std::string_view brand = *known;
    const auto at_least = [size](uint64_t bytes, Layout layout) -> std::optional<Layout> {
        if (size < bytes)
            return std::nullopt;
        return layout;
    };
    const auto starts = [&head](std::string_view text) { return has(head, 0, text); };
    if (brand == "Canon")
        return at_least(14, plain(0));
    if (brand == "KONICA MINOLTA" || brand == "Minolta")
        return at_least(14, laid_out(Group::minolta, 0));
    if (brand == "FOVEON" || brand == "SIGMA")
        return at_least(28, checked(starts("SIGMA\0\0\0"sv) || starts("FOVEON\0\0"sv), plain(10)));
    if (brand == "FUJI")  // its directory's place in its header, little-endian
        return at_least(
            30, checked(starts("FUJIFILM"),
                        laid_out(Group::plain, head.size() >= 12 ? le32(head, 8) : 0, at, true)));
    if (brand == "NIKON") {
        if (!starts("Nikon\0"sv))
            return at_least(18, plain(0));
        // Type 3 holds a TIFF header of its own, which its offsets count from.
        const bool little = has(head, 10, "II");
        if (size < 18 || head.size() < 18 || !(little || has(head, 10, "MM")) ||
            u16_in(little, head, 12) != 42)
            return at_least(26, plain(8));
        return at_least(
            36, laid_out(Group::nikon3, 10 + uint64_t(u32_in(little, head, 14)), at + 10, little));
    }
    if (brand == "OLYMPUS") {
        if (size < 10 || !starts("OLYMPUS\0II"sv))
            return at_least(26, checked(starts("OLYMP\0"sv), plain(8)));
        return at_least(30, laid_out(Group::olympus2, 12, at));
    }
    if (brand == "Panasonic")
        return at_least(26, checked(starts("Panasonic"), plain(12)));
    const bool pentax_dng = size > 8 && starts("PENTAX \0"sv);
    const bool pentax = size > 4 && starts("AOC\0"sv);
    if ((brand == "PENTAX" || brand == "RICOH") && pentax_dng)
        return at_least(28, laid_out(Group::pentax, 10, at));
    if ((brand == "PENTAX" || brand == "RICOH" || brand == "SAMSUNG") && pentax)
        return at_least(24, laid_out(Group::pentax, 6));
    if (brand == "PENTAX" || brand == "RICOH")
        return std::nullopt;
    if (brand == "SAMSUNG")
        return at_least(18, laid_out(Group::samsung, 0, at));
    if (brand == "SONY") {
        if (size < 12 || !starts("SONY DSC \0\0\0"sv))
            return at_least(18, plain(0));
        return at_least(26, laid_out(Group::sony1, 12));
    }
    // CASIO
    if (size > 6 && starts("QVC\0\0\0"sv))
        return laid_out(Group::plain, 6, 0, false);
    return at_least(14, plain(0));
}

uint64_t type_size(uint32_t type) {
    static constexpr uint64_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    const uint64_t size = type < std::size(sizes) ? sizes[type] : 0;
    return size == 0 ? 1 : size;  // an unknown type counts bytes
}

// One entry of a directory, as read.
struct Entry {
    uint32_t tag = 0;
    uint32_t type = 0;
    uint64_t count = 0;
    uint64_t size = 0;      // zero when the library finds no value
    uint64_t value_at = 0;  // from the TIFF header
};

// The numbers of a value as the library turns them into integers; nothing for text.
std::optional<std::vector<uint32_t>> numbers(const Bytes& b, uint32_t type, bool little) {
    const uint64_t step = type_size(type);
    if (type == 2)
        return std::nullopt;
    std::vector<uint32_t> out;
    for (size_t at = 0; at + step <= b.size(); at += step) {
        const uint32_t u32 = step >= 4 ? u32_in(little, b, at) : 0;
        if (type == 3 || type == 8) {
            out.push_back(type == 8 ? uint32_t(int32_t(int16_t(u16_in(little, b, at))))
                                    : u16_in(little, b, at));
        } else if (type == 5 || type == 10) {
            const uint32_t den = u32_in(little, b, at + 4);
            out.push_back(den == 0    ? 0
                          : type == 5 ? u32 / den
                                      : uint32_t(int32_t(u32) / int32_t(den)));
        } else if (type == 11) {
            float f = 0;
            std::memcpy(&f, &u32, 4);
            out.push_back(f >= 0 && f < 4294967296.0f ? uint32_t(f) : UINT32_MAX);
        } else if (type == 12 || type >= 16) {
            const uint64_t high = u32_in(little, b, at + (little ? 4 : 0));
            const uint64_t low = u32_in(little, b, at + (little ? 0 : 4));
            const uint64_t bits = high << 32 | low;
            double d = 0;
            std::memcpy(&d, &bits, 8);
            const uint32_t whole = d >= 0 && d < 4294967296.0 ? uint32_t(d) : UINT32_MAX;
            out.push_back(type == 12 ? whole : uint32_t(bits));
        } else if (step == 4) {
            out.push_back(u32);
        } else {
            out.push_back(type == 6 ? uint32_t(int32_t(int8_t(b[at]))) : b[at]);
        }
    }
    return out;
}

class Walk {
  public:
    Walk(const ReadAt& read, uint64_t tiff_start, bool little, uint64_t base,
         const std::function<void(uint64_t, uint64_t)>& visit)
        : read_(read), start_(tiff_start), little_(little), base_(base), visit_(visit) {}

    void directory(Group group, uint64_t at);
    void previews();
    const MakerNoteCost& cost() const { return cost_; }

  private:
    // Reads within the TIFF structure, telling `visit` of what was read.
    Bytes read(uint64_t at, uint64_t n) {
        const Bytes b = read_(plus(start_, at), size_t(std::min<uint64_t>(n, SIZE_MAX)));
        if (!b.empty())
            visit_(start_ + at, b.size());
        return b;
    }
    // Whether `size` bytes at `at` lie in the structure: the last one can be read.
    bool within(uint64_t at, uint64_t size) const {
        if (size == 0)
            return at == 0 || read_(plus(start_, at - 1), 1).size() == 1;
        return read_(plus(plus(start_, at), size - 1), 1).size() == 1;
    }
    // Where the library finds a value of `size` bytes that an offset points to, if it does.
    std::optional<uint64_t> value_at(uint32_t offset, uint64_t size) const {
        const uint32_t at = uint32_t(base_) + offset;
        if (int64_t(int32_t(uint32_t(base_))) + int32_t(offset) <= 0 || !within(at, size))
            return std::nullopt;
        return at;
    }
    uint64_t end();
    bool enough() const {
        return cost_.entries > MAX_EXIF_ENTRIES || cost_.bytes > MAX_EXIF_BYTES ||
               steps_ >= MAX_BLOCKS;
    }
    Entry entry(const Bytes& raw, size_t at, uint64_t field_at);
    Bytes value(const Entry& e) { return e.size == 0 ? Bytes() : read(e.value_at, e.size); }
    void follow(Group group, const Entry& e);

    const ReadAt& read_;
    const uint64_t start_;
    const bool little_;
    const uint64_t base_;
    const std::function<void(uint64_t, uint64_t)>& visit_;
    MakerNoteCost cost_;
    std::set<uint64_t> seen_;
    int steps_ = 0;
    // The preview offsets of each directory kind, and the first size entry of each: the library
    // pairs every offset entry with the first size it finds.
    std::vector<std::pair<Group, Entry>> preview_data_;
    std::map<Group, Entry> preview_size_;
    // Preview offsets in directories of a kind the walk cannot tell.
    std::vector<Entry> anywhere_;
    std::optional<uint64_t> end_;
};

Entry Walk::entry(const Bytes& raw, size_t at, uint64_t field_at) {
    Entry e;
    e.tag = u16_in(little_, raw, at);
    e.type = u16_in(little_, raw, at + 2);
    e.count = u32_in(little_, raw, at + 4);
    ++cost_.entries;
    e.size = e.count * type_size(e.type);
    e.value_at = field_at;
    const auto found = e.size > 4 ? value_at(u32_in(little_, raw, at + 8), e.size) : field_at;
    if (e.count >= MAX_VALUE_COUNT || !found) {
        e = Entry{e.tag, e.type};  // the library keeps no value of it
        return e;
    }
    e.value_at = *found;
    if (e.size > 4) {
        cost_.bytes = plus(cost_.bytes, e.size);
        visit_(start_ + *found, e.size);
    }
    return e;
}

// The directories an entry points to, read as the library does: from an integer type only, up
// to its limit, the first pointer out of bounds ending them.
void Walk::follow(Group group, const Entry& e) {
    if (!(e.type == 4 || e.type == 9 || e.type == 13) || e.count == 0)
        return;  // also when the library found no value
    const Bytes offsets = read(e.value_at, std::min<uint64_t>(e.count, MAX_SUB_DIRECTORIES) * 4);
    for (size_t i = 0; i + 4 <= offsets.size(); i += 4) {
        const uint32_t offset = u32_in(little_, offsets, i);
        const uint32_t at = uint32_t(base_) + offset;
        if (int64_t(int32_t(uint32_t(base_))) + int32_t(offset) < 0 || !within(at, 0))
            return;
        directory(i == 0 ? group : Group::any, at);
    }
}

void Walk::directory(Group group, uint64_t at) {
    if (!seen_.insert(at).second || enough())
        return;
    ++steps_;
    const Bytes count_bytes = read(at, 2);
    if (count_bytes.size() < 2)
        return;
    const uint32_t count = u16_in(little_, count_bytes, 0);
    if (count > MAX_DIRECTORY_ENTRIES)
        return;
    const uint64_t listed = uint64_t(count) * 12;
    const bool next = group == Group::olympus2_part || group == Group::any;
    const Bytes raw = read(at + 2, listed + (next ? 4 : 0));
    const auto previews = preview_tags(group);
    for (size_t e = 0; e + 12 <= std::min<uint64_t>(raw.size(), listed); e += 12) {
        const Entry entry = this->entry(raw, e, at + 2 + e + 8);
        if (const auto sub = sub_directory(group, entry.tag))
            follow(*sub, entry);
        if (previews && entry.tag == previews->data)
            preview_data_.emplace_back(group, entry);
        if (group == Group::any &&
            (entry.tag == 0x0201 || entry.tag == 0x0088 || entry.tag == 0x0004))
            anywhere_.push_back(entry);
        if (previews && entry.tag == previews->size)
            preview_size_.emplace(group, entry);
    }
    // In these directories, a next directory is read as a lone entry.
    if (next && raw.size() == listed + 4) {
        const uint32_t offset = u32_in(little_, raw, size_t(listed));
        const uint64_t lone = uint64_t(uint32_t(base_) + offset);
        if (offset != 0 && within(lone, 0)) {
            const Bytes bytes = read(lone, 12);
            if (bytes.size() == 12)
                entry(bytes, 0, lone + 8);
        }
    }
}

// Each preview offset entry copies the area it points to, of the size its directory kind's first
// size entry gives, when that area is in one piece and within the structure.
void Walk::previews() {
    for (const auto& [group, data] : preview_data_) {
        const auto size = preview_size_.find(group);
        if (size == preview_size_.end() || data.count == 0)
            continue;
        const bool few =
            data.count <= MAX_PREVIEW_PIECES && size->second.count <= MAX_PREVIEW_PIECES;
        const auto offsets = few ? numbers(value(data), data.type, little_) : std::nullopt;
        const auto sizes =
            few ? numbers(value(size->second), size->second.type, little_) : std::nullopt;
        if (!offsets || !sizes) {  // beyond what a camera writes: count it as beyond the limit
            cost_.bytes = plus(cost_.bytes, MAX_EXIF_BYTES + 1);
            continue;
        }
        if (offsets->empty() || offsets->size() != sizes->size())
            continue;
        uint32_t total = 0;  // in the library's own arithmetic, which wraps
        for (const uint32_t s : *sizes)
            total += s;
        const uint32_t first = offsets->front();
        if (offsets->back() + sizes->back() - first != total || total == 0)
            continue;
        const uint64_t area_at = uint64_t(uint32_t(base_)) + first;
        if (!within(area_at, total))
            continue;
        cost_.bytes = plus(cost_.bytes, total);
        visit_(start_ + area_at, total);
    }
    // Which size such an offset pairs with is the kind's own matter: count all that lies beyond.
    for (const Entry& data : anywhere_) {
        const auto offsets = data.count <= MAX_PREVIEW_PIECES
                                 ? numbers(value(data), data.type, little_)
                                 : std::nullopt;
        if (!offsets) {
            cost_.bytes = plus(cost_.bytes, MAX_EXIF_BYTES + 1);
            continue;
        }
        if (offsets->empty())
            continue;
        const uint64_t area_at = uint32_t(base_) + offsets->front();
        if (within(area_at, 0)) {
            cost_.bytes = plus(cost_.bytes, end() - area_at);
            visit_(start_ + area_at, end() - area_at);
        }
    }
}

// The size of the structure, found by reading single bytes.
uint64_t Walk::end() {
    if (end_)
        return *end_;
    uint64_t inside = 0;
    uint64_t outside = 1;
    while (within(outside, 0) && outside < (uint64_t(1) << 40)) {
        inside = outside;
        outside *= 2;
    }
    while (outside - inside > 1) {
        const uint64_t middle = inside + (outside - inside) / 2;
        (within(middle, 0) ? inside : outside) = middle;
    }
    end_ = inside;
    return inside;
}

// The camera's make as the library reads it: the first directory's Make, as text, to its first
// null.
std::string camera_make(const ReadAt& read, uint64_t tiff_start) {
    const TiffDirectory first(read, tiff_start);
    const TiffDirectory::Entry* make = first.find(0x010f);
    if (make == nullptr || make->type != 2 || make->count == 0 || make->count >= MAX_VALUE_COUNT)
        return {};
    const uint64_t at = first.out_of_line(*make) ? first.value_offset(*make) : make->field_at;
    if (at == UINT64_MAX || at <= tiff_start || read(plus(at, make->count - 1), 1).empty())
        return {};
    const Bytes text = read(at, size_t(std::min<uint64_t>(make->count, 64)));
    const std::string made(text.begin(), text.end());
    return made.substr(0, made.find('\0'));
}

}  // namespace

std::optional<MakerNoteCost> maker_note_cost(
    const ReadAt& read, uint64_t tiff_start, bool little_endian, uint64_t note_at,
    uint64_t note_size, const std::function<void(uint64_t offset, uint64_t size)>& visit) {
    const ReadAt reported = [&](uint64_t offset, size_t n) {
        Bytes b = read(offset, n);
        if (!b.empty())
            visit(offset, b.size());
        return b;
    };
    // The note itself lies within the structure, or the library reads it as empty.
    if (note_size <= 4 || note_size >= MAX_VALUE_COUNT || int32_t(uint32_t(note_at)) <= 0 ||
        read(plus(plus(tiff_start, note_at), note_size - 1), 1).empty())
        return std::nullopt;
    const std::string make = camera_make(reported, tiff_start);
    if (make.empty())
        return std::nullopt;
    const Bytes head = reported(tiff_start + note_at, size_t(std::min<uint64_t>(note_size, 18)));
    const auto layout = layout_of(make, head, note_size, note_at);
    if (!layout)
        return std::nullopt;
    if (!layout->header_ok)
        return MakerNoteCost{};
    Walk walk(read, tiff_start, layout->little.value_or(little_endian), layout->base, visit);
    walk.directory(layout->group, note_at + layout->directory);
    walk.previews();
    return walk.cost();
}

}  // namespace tolvane
