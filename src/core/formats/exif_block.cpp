#include "exif_block.h"

#include "core/failure.h"
#include "core/formats/byte_reading.h"
#include "core/formats/metadata_rewrite.h"
#include "core/formats/tiff_directory.h"

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <stdexcept>
#include <string_view>

namespace tolvane {

int valid_orientation(uint64_t value) {
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

int exif_orientation(const ReadAt& read, uint64_t at) {
    // Offsets inside the block count from the TIFF header, so the lead is skipped. The explicit
    // length 6 keeps the two zero bytes in the comparison.
    if (bytes::has(read(at, 6), 0, std::string_view("Exif\0\0", 6)))
        at += 6;
    // Tag 274 is TIFF's Orientation; a missing one counts as 1, upright.
    return valid_orientation(TiffDirectory(read, at).first_number(274).value_or(1));
}

void start_exiv2_once() {
    static std::once_flag once;
    // Threads arriving during the setup wait here until it has finished.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

namespace {

// The savers' "keep" value that keeps the colour profile alone, or -1 where they have no "keep".
// Its flags are looked up by type, not through GParamSpecFlags: the npm libvips exports GLib's
// functions but not the type table that GLib's G_IS_PARAM_SPEC_* macros read.
int keep_profile_alone_value() {
    auto* saver = static_cast<GObjectClass*>(g_type_class_ref(VIPS_TYPE_FOREIGN_SAVE));
    const GParamSpec* keep = g_object_class_find_property(saver, "keep");
    int value = -1;
    if (keep != nullptr && G_TYPE_IS_FLAGS(keep->value_type)) {
        auto* flags = static_cast<GFlagsClass*>(g_type_class_ref(keep->value_type));
        if (const GFlagsValue* icc = g_flags_get_value_by_nick(flags, "icc"))
            value = static_cast<int>(icc->value);
        g_type_class_unref(flags);
    }
    g_type_class_unref(saver);
    return value;
}

int keep_profile_alone() {
    static const int value = keep_profile_alone_value();
    return value;
}

// The edit that clears the EXIF block; nothing to write when it holds none.
bool clear_exif(Exiv2::Image& image) {
    if (image.exifData().empty())
        return false;
    image.clearExifData();
    return true;
}

}  // namespace

bool encoders_keep_profile_alone() {
    return keep_profile_alone() >= 0;
}

vips::VOption* profile_alone(vips::VOption* options) {
    return encoders_keep_profile_alone() ? options->set("keep", keep_profile_alone()) : options;
}

void remove_exif_block(const std::string& path, MetadataReader reader) {
    start_exiv2_once();
    try {
        rewrite_metadata(path, reader, clear_exif);
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_remove_exif, e.what());
    }
}

void remove_exif_block(Bytes& file, MetadataReader reader) {
    start_exiv2_once();
    try {
        edit_metadata(file, reader, clear_exif);
    } catch (const Exiv2::AnyError& e) {
        throw library_failure(FailureKind::cannot_remove_exif, e.what());
    }
}

}  // namespace tolvane
