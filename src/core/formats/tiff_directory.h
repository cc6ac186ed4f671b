#pragma once

#include "core/formats.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// The first image directory of a TIFF structure lying at `base` in the file: a TIFF file itself,
// or the EXIF block inside a JPEG, PNG or WebP.
class TiffDirectory {
  public:
    // A crafted directory of millions of entries must not turn reading a header into reading the
    // whole file.
    static constexpr uint64_t MAX_ENTRIES = 4096;

    struct Entry {
        uint32_t tag = 0;
        uint32_t type = 0;
        uint64_t count = 0;
        uint64_t field_at = 0;  // where the value, or the offset of the value, lies in the file
    };

    TiffDirectory(ReadAt read, uint64_t base) : read_(std::move(read)), base_(base) {
        const Bytes head = read_(base, 16);
        if (head.size() < 8 || !(has(head, 0, "II") || has(head, 0, "MM")))
            return;
        little_ = head[0] == 'I';
        const uint32_t magic = u16(head, 2);
        big_ = magic == 43;
        if (magic != 42 && !(big_ && head.size() >= 16))
            return;
        const uint64_t ifd = big_ ? u64(head, 8) : u32(head, 4);
        const size_t entry_size = big_ ? 20 : 12;
        const Bytes count_bytes = read_(base + ifd, big_ ? 8 : 2);
        if (count_bytes.size() < (big_ ? 8u : 2u))
            return;
        const uint64_t count =
            std::min<uint64_t>(big_ ? u64(count_bytes, 0) : u16(count_bytes, 0), MAX_ENTRIES);
        const uint64_t first = base + ifd + (big_ ? 8 : 2);
        const Bytes raw = read_(first, count * entry_size);
        for (size_t at = 0; at + entry_size <= raw.size(); at += entry_size) {
            entries_.push_back({u16(raw, at), u16(raw, at + 2),
                                big_ ? u64(raw, at + 4) : u32(raw, at + 4),
                                first + at + (big_ ? 12 : 8)});
        }
    }

    const std::vector<Entry>& entries() const { return entries_; }

    const Entry* find(uint32_t tag) const {
        for (const Entry& e : entries_) {
            if (e.tag == tag)
                return &e;
        }
        return nullptr;
    }

    // Bytes of a value; values of up to 4 (8 in BigTIFF) bytes sit in the entry itself.
    uint64_t value_bytes(const Entry& e) const {
        static constexpr uint64_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4,
                                             8, 4, 8, 4, 0, 0, 8, 8, 8};
        const uint64_t size = e.type < std::size(sizes) ? sizes[e.type] : 0;
        return e.count > UINT64_MAX / 8 ? UINT64_MAX : e.count * size;
    }
    bool out_of_line(const Entry& e) const { return value_bytes(e) > (big_ ? 8u : 4u); }
    uint64_t value_offset(const Entry& e) const {
        const Bytes b = read_(e.field_at, big_ ? 8 : 4);
        if (b.size() < (big_ ? 8u : 4u))
            return UINT64_MAX;
        return base_ + (big_ ? u64(b, 0) : u32(b, 0));
    }

    // The first number of a SHORT, LONG or LONG8 value (BitsPerSample repeats per sample).
    std::optional<uint64_t> first_number(uint32_t tag) const {
        const Entry* e = find(tag);
        if (e == nullptr || e->count == 0)
            return std::nullopt;
        const uint64_t at = out_of_line(*e) ? value_offset(*e) : e->field_at;
        const Bytes b = read_(at, 8);
        if (e->type == 3 && b.size() >= 2)
            return u16(b, 0);
        if (e->type == 4 && b.size() >= 4)
            return u32(b, 0);
        if (e->type == 16 && b.size() >= 8)
            return u64(b, 0);
        return std::nullopt;
    }

  private:
    static bool has(const Bytes& b, size_t at, std::string_view text) {
        return b.size() >= at + text.size() &&
               std::memcmp(b.data() + at, text.data(), text.size()) == 0;
    }
    static uint32_t le16(const Bytes& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }
    static uint32_t be16(const Bytes& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
    static uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
    static uint32_t be32(const Bytes& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
    uint32_t u16(const Bytes& b, size_t at) const { return little_ ? le16(b, at) : be16(b, at); }
    uint32_t u32(const Bytes& b, size_t at) const { return little_ ? le32(b, at) : be32(b, at); }
    uint64_t u64(const Bytes& b, size_t at) const {
        return little_ ? u32(b, at) | uint64_t(u32(b, at + 4)) << 32
                       : uint64_t(u32(b, at)) << 32 | u32(b, at + 4);
    }

    ReadAt read_;
    uint64_t base_;
    bool little_ = true;
    bool big_ = false;
    std::vector<Entry> entries_;
};

}  // namespace tolvane
