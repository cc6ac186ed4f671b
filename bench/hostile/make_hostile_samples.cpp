// Makes the hostile samples of the memory benchmark, each in a folder of its own: small files that
// declare huge images, most of them whole and valid (one colour compresses to almost nothing), and
// small images whose metadata the metadata library parses at a great cost. With --cut-sources, the
// large sources instead that the benchmark cuts short while they are converted.
//
//   tolvane-hostile-samples DIR
//   tolvane-hostile-samples --cut-sources DIR
#include "hostile_samples.h"
#include "metadata_hostile_samples.h"

#include "core/run/vips_runtime.h"

#include <unistd.h>
#include <zlib.h>
#include <vips/vips8>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace tolvane::testing;

// A zlib stream of n zero bytes, compressed as it goes.
std::string deflated_zeros(uint64_t n) {
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit");
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const uint64_t now = std::min<uint64_t>(n, zeros.size());
        n -= now;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(now);
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            status = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && status == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    return out;
}

std::string black_png(uint32_t w, uint32_t h, bool interlaced) {
    uint64_t raw = 0;
    if (interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) {
            const uint64_t pw = w > uint32_t(p[0]) ? (w - p[0] + p[2] - 1) / p[2] : 0;
            const uint64_t ph = h > uint32_t(p[1]) ? (h - p[1] + p[3] - 1) / p[3] : 0;
            if (pw > 0 && ph > 0)
                raw += ph * (1 + pw * 3);
        }
    } else {
        raw = uint64_t(h) * (1 + uint64_t(w) * 3);
    }
    const std::string data = deflated_zeros(raw);
    std::string png = png_head(w, h, 2, interlaced);
    for (size_t at = 0; at < data.size(); at += 1 << 20)
        png += png_chunk("IDAT", data.substr(at, 1 << 20));
    return png + png_chunk("IEND", "");
}

// A small progressive JPEG whose frame header is made to declare width x height.
std::string progressive_jpeg_declaring(uint16_t width, uint16_t height) {
    // In colour: a grey JPEG would hold a third of the coefficients.
    const vips::VImage small =
        (vips::VImage::black(64, 64, vips::VImage::option()->set("bands", 3)) +
         std::vector<double>{40, 90, 160})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    VipsBlob* blob = small.jpegsave_buffer(vips::VImage::option()->set("interlace", true));
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    std::string jpeg(static_cast<const char*>(data), size);
    vips_area_unref(VIPS_AREA(blob));
    const size_t sof = jpeg.find("\xFF\xC2");
    if (sof == std::string::npos)
        throw std::runtime_error("no progressive frame header");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// Fields every sample TIFF shares; its pixels, compressed, lie once at `data_at` and every strip
// or tile points there.
std::vector<TiffField> tiff_fields(uint32_t w, uint32_t h, uint16_t samples, uint16_t compression) {
    std::vector<TiffField> f = {tiff_long(256, w),
                                tiff_long(257, h),
                                tiff_short(259, compression),
                                tiff_short(262, samples == 3 ? 2 : 1),
                                tiff_short(277, samples),
                                tiff_short(284, 1)};
    f.push_back(samples == 3 ? TiffField{258, 3, 3, le16(8) + le16(8) + le16(8)}
                             : tiff_short(258, 8));
    return f;
}

void write(const fs::path& path, const std::string& bytes, uint64_t extend_to = 0) {
    fs::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    if (extend_to > bytes.size())
        fs::resize_file(path, extend_to);  // a hole: nothing more on disk
    std::cout << path.filename().string() << "\n";
}

std::string placed_at(std::string head, uint32_t at, const std::string& data) {
    if (head.size() > at)
        throw std::runtime_error("header overlaps the pixel data");
    head.resize(at, '\0');
    return head + data;
}

// Noise in colour: every pixel costs its decoder work, and the file stays large in any format.
vips::VImage noise(int width, int height) {
    std::vector<vips::VImage> bands;
    for (const int seed : {1, 2, 3})
        bands.push_back(vips::VImage::gaussnoise(
            width, height, vips::VImage::option()->set("sigma", 30)->set("seed", seed)));
    return bands[0]
        .bandjoin({bands[1], bands[2]})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Sources of tens of megabytes that take seconds to convert, to be cut short while they are, and a
// small image to go before them and show that the run goes on. The sides keep each file under the
// memory the benchmark's smaller limit lets a file have.
void make_cut_sources(const fs::path& dir) {
    fs::create_directories(dir);
    write(dir / "a-first.jpg", encoded(grey_square(), ".jpg"));
    const struct {
        const char* name;
        int side;
        const char* options;
    } sources[] = {
        {"b-cut.webp", 6000, "[lossless,effort=0,strip]"},
        {"b-cut.tiff", 10000, "[compression=jpeg,Q=90,strip]"},
        {"b-cut.png", 6500, "[compression=1,strip]"},
        {"b-cut.jpg", 10000, "[Q=90,strip]"},
    };
    for (const auto& source : sources) {
        noise(source.side, source.side)
            .write_to_file((dir / source.name).string().append(source.options).c_str());
        std::cout << source.name << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool cut_sources = argc == 3 && argv[1] == std::string("--cut-sources");
    if (argc != 2 && !cut_sources) {
        std::cerr << "usage: tolvane-hostile-samples [--cut-sources] DIR\n";
        return 2;
    }
    tolvane::ensure_vips_started();
    const fs::path dir = argv[argc - 1];
    if (cut_sources) {
        make_cut_sources(dir);
        return 0;
    }
    const auto in = [&](const std::string& name) { return dir / fs::path(name).stem() / name; };

    write(in("gif-65535.gif"), uniform_gif(65535, 65535));
    {
        const uint32_t w = 20000, h = 25000;
        write(in("bmp-sparse.bmp"), bmp_head(w, h, 54 + w * 3 * h), 54 + uint64_t(w) * 3 * h);
    }
    write(in("webp-16383.webp"), uniform_webp(16383, 16383));
    write(in("jpeg-progressive-30000.jpg"), progressive_jpeg_declaring(30000, 30000));
    write(in("png-interlaced-30000.png"), black_png(30000, 30000, true));
    write(in("png-plain-30000.png"), black_png(30000, 30000, false));
    write(in("gif-20000.gif"), uniform_gif(20000, 20000));
    // The tiled TIFF, over the pixel limit, and one under it that shows what a row of
    // tiles costs.
    for (const uint32_t side : {65536u, 28672u}) {
        const uint32_t tile = 4096, data_at = 1 << 16;
        const std::string data = deflated_zeros(uint64_t(tile) * tile * 3);
        auto f = tiff_fields(side, side, 3, 8);
        const uint32_t tiles = (side / tile) * (side / tile);
        f.push_back(tiff_long(322, tile));
        f.push_back(tiff_long(323, tile));
        f.push_back(tiff_longs(324, data_at, tiles));
        f.push_back(tiff_longs(325, uint32_t(data.size()), tiles));
        write(in("tiff-tiled-" + std::to_string(side) + ".tiff"),
              placed_at(tiff_file(f), data_at, data));
    }
    {
        const uint32_t icc_bytes = 1u << 30, data_at = 1 << 12;
        auto f = tiff_fields(8, 8, 3, 1);
        f.push_back(tiff_long(273, data_at));
        f.push_back(tiff_long(278, 8));
        f.push_back(tiff_long(279, 8 * 8 * 3));
        f.push_back({34675, 7, icc_bytes, "", data_at + 8 * 8 * 3});
        write(in("tiff-icc-1g.tiff"), placed_at(tiff_file(f), data_at, std::string(192, '\0')),
              uint64_t(data_at) + 192 + icc_bytes);
    }
    {
        const uint32_t side = 1000000, rows = 64, data_at = 1 << 20;
        const std::string data = deflated_zeros(uint64_t(side) * rows);
        auto f = tiff_fields(side, side, 1, 8);
        const uint32_t strips = (side + rows - 1) / rows;
        f.push_back(tiff_longs(273, data_at, strips));
        f.push_back(tiff_long(278, rows));
        f.push_back(tiff_longs(279, uint32_t(data.size()), strips));
        write(in("tiff-1000000.tiff"), placed_at(tiff_file(f), data_at, data));
    }
    // Metadata that crashed the metadata library, took gigabytes of it, or minutes.
    write(dir / "ciff-nested-100000" / "holiday.jpg", nested_ciff(100000));
    write(dir / "webp-exif-240-shared-2m" / "shared.webp",
          webp_with_exif(exif_sharing_one_value(240, 2 << 20)));
    write(dir / "png-xmp-100000" / "properties.png",
          png_with_xmp(grey_square(), xmp_packet(many_properties(100000))));
    write(dir / "jpeg-iptc-100000" / "places.jpg", jpeg_with_places(100000));
    // Canon maker notes of as many entries as the library reads in a directory, all pointing at
    // one value: within one JPEG segment in a WebP, and in a TIFF at a value far in a hole of the
    // file, which the library would copy 250 times (16 GiB).
    write(
        dir / "webp-canon-note-250" / "canon.webp",
        webp_with_exif(tiff_with_maker_note("Canon", canon_note_sharing_one_value(250, 60 << 10))));
    {
        const uint32_t far = 1 << 20, value_size = 64 << 20;
        write(dir / "tiff-canon-note-far" / "canon.tiff",
              tiff_with_maker_note("Canon", canon_note_sharing_one_value(250, value_size, far), 16),
              uint64_t(far) + value_size);
    }
    return 0;
}
