/*
 * Decodes BMP inside libvips: the header step parses the layout and settles size and bands, and
 * the load step builds an image whose pixels are produced on demand. Uncompressed regions are read
 * straight from the source as they are asked for, while run-length coded files are first expanded
 * into a plane of palette indices. Build, header and load must run in that order, since each
 * relies on what the one before it stored in the shared base object. The file, buffer and source
 * subclasses differ in how they obtain and sniff that source.
 */
#include "bmp_loader.h"

#include "core/formats/bmp_layout.h"
#include "core/formats/bmp_pixels.h"
#include "core/formats/byte_reading.h"

#include <algorithm>
#include <exception>
#include <vector>

// GObject classes, in the shape libvips' own loaders have: one abstract loader reading from a
// VipsSource, and a file, a buffer and a source loader that each make that source.

namespace {

using tolvane::Bytes;
using tolvane::bmp::Layout;

// State shared by the three loaders, filled in stages: source by a subclass's build, file_size,
// layout and alpha_set by the header step, plane by the load step. parent_object has to come
// first, because the same address is used as a GObject, a VipsForeignLoad and this type. GObject
// zeroes the instance, so the pointers start null and dispose can run after a failure at any
// stage.
struct TolvaneForeignLoadBmp {
    VipsForeignLoad parent_object;
    VipsSource* source;
    Layout* layout;
    gint64 file_size;
    gboolean alpha_set;
    // The source's position is shared: a read is a seek and the reads after it.
    GMutex reading;
    unsigned char* plane;  // run-length coded images: their palette indices, top row first
};

struct TolvaneForeignLoadBmpClass {
    VipsForeignLoadClass parent_class;
};

// Generates the get_type function and the parent_class pointer that dispose, finalize and build
// chain up through.
G_DEFINE_ABSTRACT_TYPE(TolvaneForeignLoadBmp, tolvane_foreign_load_bmp, VIPS_TYPE_FOREIGN_LOAD)

constexpr const char* DOMAIN = "bmpload";

// Up to n bytes of the source from offset; fewer at its end or on a failed read.
Bytes read_at(TolvaneForeignLoadBmp* bmp, uint64_t offset, size_t n) {
    Bytes bytes(n);
    size_t got = 0;
    // libvips may call generate from several threads at once, and one thread's seek would move
    // another's read. The lock therefore covers the seek and all the reads after it.
    g_mutex_lock(&bmp->reading);
    if (vips_source_seek(bmp->source, gint64(offset), SEEK_SET) == gint64(offset)) {
        // A source may return fewer bytes than asked for, so the loop goes on until n is reached;
        // 0 (the end) or a negative value (an error) stops it.
        while (got < n) {
            const gint64 r = vips_source_read(bmp->source, bytes.data() + got, n - got);
            if (r <= 0)
                break;
            got += size_t(r);
        }
    }
    g_mutex_unlock(&bmp->reading);
    // The caller learns of a short read from the size alone: 100 bytes asked for with 60 left
    // gives 60, and a failed seek gives none.
    bytes.resize(got);
    return bytes;
}

// Captures the bare pointer, so the function must not outlive the loader.
tolvane::ReadAt reader_of(TolvaneForeignLoadBmp* bmp) {
    return [bmp](uint64_t offset, size_t n) { return read_at(bmp, offset, n); };
}

// Runs a step of C++ code for libvips, its exceptions becoming libvips' error.
template <typename Step>
int guarded(Step&& step) {
    // An exception must not unwind through the C frames of libvips that call these functions, so a
    // throw ends as -1, like a step that fails by its own return value.
    try {
        return step();
    } catch (const std::exception& e) {
        vips_error(DOMAIN, "%s", e.what());
    } catch (...) {
        vips_error(DOMAIN, "%s", "unknown failure");
    }
    return -1;
}

// GObject may run dispose more than once, so each pointer is null afterwards: the two macros see
// to it for source and plane, the assignment for layout.
void tolvane_foreign_load_bmp_dispose(GObject* gobject) {
    auto* bmp = reinterpret_cast<TolvaneForeignLoadBmp*>(gobject);
    VIPS_UNREF(bmp->source);
    delete bmp->layout;
    bmp->layout = nullptr;
    VIPS_FREE(bmp->plane);
    G_OBJECT_CLASS(tolvane_foreign_load_bmp_parent_class)->dispose(gobject);
}

// Runs once, after the last reference is gone, so the mutex is cleared here and not in dispose,
// which can repeat.
void tolvane_foreign_load_bmp_finalize(GObject* gobject) {
    auto* bmp = reinterpret_cast<TolvaneForeignLoadBmp*>(gobject);
    g_mutex_clear(&bmp->reading);
    G_OBJECT_CLASS(tolvane_foreign_load_bmp_parent_class)->finalize(gobject);
}

VipsForeignFlags tolvane_foreign_load_bmp_get_flags(VipsForeignLoad*) {
    // Any rows may be asked for in any order: uncompressed ones are read where they lie, and
    // run-length coded ones are all decoded before the first is asked for.
    return VIPS_FOREIGN_PARTIAL;
}

VipsForeignFlags tolvane_foreign_load_bmp_get_flags_filename(const char*) {
    return VIPS_FOREIGN_PARTIAL;
}

// Used for the header image and again for the decoded one, so that both agree in size, bands and
// resolution. The int casts hold because the header step has already refused sides above
// VIPS_MAX_COORD.
void set_fields(TolvaneForeignLoadBmp* bmp, VipsImage* out) {
    const Layout& l = *bmp->layout;
    // The file counts pixels per metre and libvips per millimetre: 2835 becomes 2.835, and a
    // header that gives none falls back to 1.0. Thin strips suit generate, which reads whole
    // stored rows however narrow the region is.
    vips_image_init_fields(out, int(l.width), int(l.height),
                           tolvane::bmp::bands_of(l, bmp->alpha_set != FALSE), VIPS_FORMAT_UCHAR,
                           VIPS_CODING_NONE, VIPS_INTERPRETATION_sRGB,
                           l.x_pixels_per_metre > 0 ? l.x_pixels_per_metre / 1000.0 : 1.0,
                           l.y_pixels_per_metre > 0 ? l.y_pixels_per_metre / 1000.0 : 1.0);
    (void)vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, nullptr);
}

int tolvane_foreign_load_bmp_header(VipsForeignLoad* load) {
    auto* bmp = reinterpret_cast<TolvaneForeignLoadBmp*>(load);
    return guarded([&] {
        // Taken first because parse needs the file's size, and walk_runs later stops at it.
        // Negative means the length could not be found.
        bmp->file_size = vips_source_length(bmp->source);
        if (bmp->file_size < 0)
            return -1;
        const tolvane::ReadAt read = reader_of(bmp);
        // A small file gives fewer than HEADER_BYTES. If parse throws, layout stays null;
        // otherwise dispose deletes it.
        bmp->layout = new Layout(
            tolvane::bmp::parse(read(0, tolvane::bmp::HEADER_BYTES), uint64_t(bmp->file_size)));
        const Layout& l = *bmp->layout;
        // libvips' own bound on any image.
        const auto largest = static_cast<uint64_t>(VIPS_MAX_COORD);
        // Checked before set_fields narrows both to int; it also keeps width * height, the size of
        // the run-length plane, within 64 bits.
        if (l.width > largest || l.height > largest) {
            vips_error(DOMAIN, "image of %llu x %llu pixels is too large",
                       static_cast<unsigned long long>(l.width),
                       static_cast<unsigned long long>(l.height));
            return -1;
        }
        // Must come before set_fields, as the answer can decide between 3 and 4 bands.
        bmp->alpha_set = tolvane::bmp::alpha_is_set(l, read);
        set_fields(bmp, load->out);
        return 0;
    });
}

// Fills one region of the output, on whichever thread libvips chooses. It only reads the layout,
// the plane and alpha_set, which are complete before the first call; the source's position is what
// the threads contend for, and read_at locks it.
int generate(VipsRegion* out, void*, void* a, void*, gboolean*) {
    auto* bmp = static_cast<TolvaneForeignLoadBmp*>(a);
    const Layout& l = *bmp->layout;
    const VipsRect& r = out->valid;
    const int bands = out->im->Bands;
    return guarded([&] {
        if (l.rle()) {
            // The plane is top row first and unpadded, so with a width of 100, row 2 and left 5
            // start at index 205.
            for (int y = r.top; y < r.top + r.height; ++y) {
                tolvane::bmp::colour_indices(
                    l, bmp->plane + uint64_t(y) * l.width + uint64_t(r.left), uint64_t(r.width),
                    bands, VIPS_REGION_ADDR(out, r.left, y));
            }
            return 0;
        }
        // The stored rows of the region lie end to end, bottom row first unless top-down.
        const uint64_t rows = uint64_t(r.height);
        // The lowest stored row needed. In a bottom-up file of 10 rows, a region with top 2 and
        // height 3 gives 10 - 2 - 3 = 5, so stored rows 5 to 7 are read in one go.
        const uint64_t first = l.top_down ? uint64_t(r.top) : l.height - uint64_t(r.top) - rows;
        const uint64_t length = rows * l.row_bytes;
        const Bytes stored = read_at(bmp, l.data_at + first * l.row_bytes, size_t(length));
        // A truncated file or a failed read shows up here as too few bytes; without the check
        // unpack_row would read past the end of the buffer.
        if (stored.size() < length) {
            vips_error(DOMAIN, "%s", "the file ends before its last pixels");
            return -1;
        }
        for (int y = r.top; y < r.top + r.height; ++y) {
            // In the same example y = 2 is stored row 7, two rows into the buffer, and y = 4 is
            // row 5, at its start.
            const uint64_t row = l.top_down ? uint64_t(y) : l.height - 1 - uint64_t(y);
            tolvane::bmp::unpack_row(l, stored.data() + (row - first) * l.row_bytes,
                                     uint64_t(r.left), uint64_t(r.width), bands,
                                     bmp->alpha_set != FALSE, VIPS_REGION_ADDR(out, r.left, y));
        }
        return 0;
    });
}

// Needs the layout from the header step. Run-length codes have no fixed row offsets, so the whole
// image is walked before generate is attached; uncompressed pixels are left for generate to read.
int tolvane_foreign_load_bmp_load(VipsForeignLoad* load) {
    auto* bmp = reinterpret_cast<TolvaneForeignLoadBmp*>(load);
    const Layout& l = *bmp->layout;
    if (l.rle()) {
        const int walked = guarded([&] {
            // Zeroed because pixels that the codes skip must read as index 0. The size comes from
            // the header, and the try variant returns null where g_malloc0 would abort the
            // process.
            bmp->plane = static_cast<unsigned char*>(g_try_malloc0(l.width * l.height));
            if (!bmp->plane) {
                vips_error(DOMAIN, "%s", "not enough memory for the image's runs");
                return -1;
            }
            if (tolvane::bmp::walk_runs(l, reader_of(bmp), uint64_t(bmp->file_size), bmp->plane) ==
                tolvane::bmp::RunsEnd::cut_short) {
                vips_error(DOMAIN, "%s", "the file ends before the end of its runs");
                return -1;
            }
            return 0;
        });
        if (walked != 0)
            return -1;
    }
    VipsImage* t = vips_image_new();
    set_fields(bmp, t);
    // generate receives bmp as its third argument, and without start and stop functions there is
    // no per-thread state. vips_image_write makes load->real hold its own reference to t, so this
    // one is dropped on success and failure alike.
    if (vips_image_generate(t, nullptr, generate, nullptr, bmp, nullptr) != 0 ||
        vips_image_write(t, load->real) != 0) {
        g_object_unref(t);
        return -1;
    }
    g_object_unref(t);
    return 0;
}

// The subclasses set source before chaining up to here. A missing one is refused before the
// parent's build, which goes on to the header step.
int tolvane_foreign_load_bmp_build(VipsObject* object) {
    auto* bmp = reinterpret_cast<TolvaneForeignLoadBmp*>(object);
    if (!bmp->source) {
        vips_error(DOMAIN, "%s", "no source");
        return -1;
    }
    return VIPS_OBJECT_CLASS(tolvane_foreign_load_bmp_parent_class)->build(object);
}

// "BM" and an info header of a size the reader follows.
gboolean sniffed_bmp(const unsigned char* p, size_t size) {
    // 18 bytes are the 14-byte file header and the 4-byte size that opens the info header.
    if (size < 18 || p[0] != 'B' || p[1] != 'M')
        return FALSE;
    // Assembled by hand so that the host's byte order does not matter: 28 00 00 00 in hex gives
    // 40.
    const uint32_t header =
        p[14] | uint32_t(p[15]) << 8 | uint32_t(p[16]) << 16 | uint32_t(p[17]) << 24;
    return header == 12 || (header >= 16 && header <= 124);
}

// The subclasses inherit these entries, so header, load and the flags are set only here, while
// each adds its own build, sniffing test and argument. suffixes is static because the class keeps
// the pointer.
void tolvane_foreign_load_bmp_class_init(TolvaneForeignLoadBmpClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    VipsObjectClass* object_class = VIPS_OBJECT_CLASS(klass);
    VipsForeignClass* foreign_class = VIPS_FOREIGN_CLASS(klass);
    VipsForeignLoadClass* load_class = VIPS_FOREIGN_LOAD_CLASS(klass);
    static const char* suffixes[] = {".bmp", nullptr};

    gobject_class->dispose = tolvane_foreign_load_bmp_dispose;
    gobject_class->finalize = tolvane_foreign_load_bmp_finalize;
    gobject_class->set_property = vips_object_set_property;
    gobject_class->get_property = vips_object_get_property;
    object_class->nickname = "bmpload_base";
    object_class->description = "load BMP";
    object_class->build = tolvane_foreign_load_bmp_build;
    foreign_class->suffs = suffixes;
    load_class->get_flags = tolvane_foreign_load_bmp_get_flags;
    load_class->get_flags_filename = tolvane_foreign_load_bmp_get_flags_filename;
    load_class->header = tolvane_foreign_load_bmp_header;
    load_class->load = tolvane_foreign_load_bmp_load;
}

void tolvane_foreign_load_bmp_init(TolvaneForeignLoadBmp* bmp) {
    g_mutex_init(&bmp->reading);
}

// From a source.

struct TolvaneForeignLoadBmpSource {
    TolvaneForeignLoadBmp parent_object;
    VipsSource* given;
};
using TolvaneForeignLoadBmpSourceClass = TolvaneForeignLoadBmpClass;

G_DEFINE_TYPE(TolvaneForeignLoadBmpSource, tolvane_foreign_load_bmp_source,
              tolvane_foreign_load_bmp_get_type())

int tolvane_foreign_load_bmp_source_build(VipsObject* object) {
    auto* self = reinterpret_cast<TolvaneForeignLoadBmpSource*>(object);
    if (self->given) {
        // The property and the base each release a reference when disposed, so the base needs one
        // of its own.
        self->parent_object.source = self->given;
        g_object_ref(self->given);
    }
    return VIPS_OBJECT_CLASS(tolvane_foreign_load_bmp_source_parent_class)->build(object);
}

// vips_source_sniff returns null when the source has fewer than 18 bytes, so a shorter one is
// simply not a BMP.
gboolean tolvane_foreign_load_bmp_source_is_a(VipsSource* source) {
    const unsigned char* p = vips_source_sniff(source, 18);
    return p && sniffed_bmp(p, 18);
}

void tolvane_foreign_load_bmp_source_class_init(TolvaneForeignLoadBmpSourceClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    VipsObjectClass* object_class = VIPS_OBJECT_CLASS(klass);
    VipsForeignLoadClass* load_class = VIPS_FOREIGN_LOAD_CLASS(klass);
    gobject_class->set_property = vips_object_set_property;
    gobject_class->get_property = vips_object_get_property;
    object_class->nickname = "bmpload_source";
    object_class->description = "load BMP from a source";
    object_class->build = tolvane_foreign_load_bmp_source_build;
    load_class->is_a_source = tolvane_foreign_load_bmp_source_is_a;
    VIPS_ARG_OBJECT(klass, "source", 1, "Source", "Source to load from",
                    VIPS_ARGUMENT_REQUIRED_INPUT,
                    G_STRUCT_OFFSET(TolvaneForeignLoadBmpSource, given), VIPS_TYPE_SOURCE);
}

void tolvane_foreign_load_bmp_source_init(TolvaneForeignLoadBmpSource*) {}

// From a file.

struct TolvaneForeignLoadBmpFile {
    TolvaneForeignLoadBmp parent_object;
    char* filename;
};
using TolvaneForeignLoadBmpFileClass = TolvaneForeignLoadBmpClass;

G_DEFINE_TYPE(TolvaneForeignLoadBmpFile, tolvane_foreign_load_bmp_file,
              tolvane_foreign_load_bmp_get_type())

int tolvane_foreign_load_bmp_file_build(VipsObject* object) {
    auto* self = reinterpret_cast<TolvaneForeignLoadBmpFile*>(object);
    if (self->filename) {
        // The new source's reference belongs to the base, whose dispose drops it, so none is added
        // here. Without a filename the base's build reports the missing source.
        self->parent_object.source = vips_source_new_from_file(self->filename);
        if (!self->parent_object.source)
            return -1;
    }
    return VIPS_OBJECT_CLASS(tolvane_foreign_load_bmp_file_parent_class)->build(object);
}

gboolean tolvane_foreign_load_bmp_file_is_a(const char* filename) {
    VipsSource* source = vips_source_new_from_file(filename);
    if (!source)
        return FALSE;
    const gboolean is_bmp = tolvane_foreign_load_bmp_source_is_a(source);
    g_object_unref(source);
    return is_bmp;
}

void tolvane_foreign_load_bmp_file_class_init(TolvaneForeignLoadBmpFileClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    VipsObjectClass* object_class = VIPS_OBJECT_CLASS(klass);
    VipsForeignLoadClass* load_class = VIPS_FOREIGN_LOAD_CLASS(klass);
    gobject_class->set_property = vips_object_set_property;
    gobject_class->get_property = vips_object_get_property;
    object_class->nickname = "bmpload";
    object_class->description = "load BMP from a file";
    object_class->build = tolvane_foreign_load_bmp_file_build;
    load_class->is_a = tolvane_foreign_load_bmp_file_is_a;
    VIPS_ARG_STRING(klass, "filename", 1, "Filename", "Filename to load from",
                    VIPS_ARGUMENT_REQUIRED_INPUT,
                    G_STRUCT_OFFSET(TolvaneForeignLoadBmpFile, filename), nullptr);
}

void tolvane_foreign_load_bmp_file_init(TolvaneForeignLoadBmpFile*) {}

// From a buffer.

struct TolvaneForeignLoadBmpBuffer {
    TolvaneForeignLoadBmp parent_object;
    VipsBlob* blob;
};
using TolvaneForeignLoadBmpBufferClass = TolvaneForeignLoadBmpClass;

G_DEFINE_TYPE(TolvaneForeignLoadBmpBuffer, tolvane_foreign_load_bmp_buffer,
              tolvane_foreign_load_bmp_get_type())

int tolvane_foreign_load_bmp_buffer_build(VipsObject* object) {
    auto* self = reinterpret_cast<TolvaneForeignLoadBmpBuffer*>(object);
    if (self->blob) {
        self->parent_object.source = vips_source_new_from_blob(self->blob);
        if (!self->parent_object.source)
            return -1;
    }
    return VIPS_OBJECT_CLASS(tolvane_foreign_load_bmp_buffer_parent_class)->build(object);
}

// The size is checked by sniffed_bmp before it touches the bytes, so a buffer of any length may be
// tested.
gboolean tolvane_foreign_load_bmp_buffer_is_a(const void* data, size_t size) {
    return sniffed_bmp(static_cast<const unsigned char*>(data), size);
}

void tolvane_foreign_load_bmp_buffer_class_init(TolvaneForeignLoadBmpBufferClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    VipsObjectClass* object_class = VIPS_OBJECT_CLASS(klass);
    VipsForeignLoadClass* load_class = VIPS_FOREIGN_LOAD_CLASS(klass);
    gobject_class->set_property = vips_object_set_property;
    gobject_class->get_property = vips_object_get_property;
    object_class->nickname = "bmpload_buffer";
    object_class->description = "load BMP from a buffer";
    object_class->build = tolvane_foreign_load_bmp_buffer_build;
    load_class->is_a_buffer = tolvane_foreign_load_bmp_buffer_is_a;
    VIPS_ARG_BOXED(klass, "buffer", 1, "Buffer", "Buffer to load from",
                   VIPS_ARGUMENT_REQUIRED_INPUT, G_STRUCT_OFFSET(TolvaneForeignLoadBmpBuffer, blob),
                   VIPS_TYPE_BLOB);
}

void tolvane_foreign_load_bmp_buffer_init(TolvaneForeignLoadBmpBuffer*) {}

}  // namespace

namespace tolvane {

void register_bmp_loader() {
    // Type registration is thread-safe and happens once; the classes are made when first used.
    (void)tolvane_foreign_load_bmp_file_get_type();
    (void)tolvane_foreign_load_bmp_buffer_get_type();
    (void)tolvane_foreign_load_bmp_source_get_type();
}

// Registers first, as the operation is looked up by its type name. call() frees the options, so
// the caller must not reuse them, and it throws a VError when the load fails.
vips::VImage load_bmp_from(const vips::VSource& source, vips::VOption* options) {
    register_bmp_loader();
    vips::VImage out;
    vips::VImage::call(
        "TolvaneForeignLoadBmpSource",
        (options ? options : vips::VImage::option())->set("source", source)->set("out", &out));
    return out;
}

}  // namespace tolvane
