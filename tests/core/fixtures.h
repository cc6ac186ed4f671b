#pragma once

#include "core/formats.h"
#include "core/formats/output_file.h"
#include "core/image_conversion.h"
#include "core/job_settings.h"
#include "core/run/run_sources.h"
#include "core/run/vips_runtime.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

namespace fs = std::filesystem;

inline vips::VImage solid(int width, int height, std::vector<double> pixel) {
    ensure_vips_started();
    const auto interpretation =
        pixel.size() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
    return vips::VImage::black(width, height)
        .new_from_image(pixel)
        .copy(vips::VImage::option()->set("interpretation", interpretation));
}

// Smooth colour ramps, so that any resampling leaves values a nearest-neighbour pass would not.
inline vips::VImage gradient(int width, int height) {
    ensure_vips_started();
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const vips::VImage x = xy.extract_band(0) * (255.0 / std::max(1, width - 1));
    const vips::VImage y = xy.extract_band(1) * (255.0 / std::max(1, height - 1));
    return x.bandjoin(y)
        .bandjoin(vips::VImage::black(width, height) + 128)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// A JPEG cut in half, which the decoder refuses in its own words.
inline void write_cut_jpeg(const fs::path& path) {
    VipsBlob* blob = gradient(64, 48).jpegsave_buffer();
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    write_file(path, std::string(static_cast<const char*>(data), size / 2));
    vips_area_unref(VIPS_AREA(blob));
}

// A file for a format's encoder as libvips itself writes one, by name.
// Whether this libvips writes the output format (a name of the table, or "keep"): some builds of
// it, the npm one among them, leave the JPEG XL encoder out, and the program does not offer it.
inline bool written_here(std::string_view format) {
    ensure_vips_started();
    return format != "jxl" || vips_type_find("VipsOperation", "jxlsave_target") != 0;
}

// A BMP of 8-bit RGB or RGBA pixels as the program writes it: the bytes ImageMagick's saver wrote
// (bmp_writing_test), which not every libvips has.
inline void save_bmp(const vips::VImage& picture, const fs::path& path) {
    const Bytes file = format_named("bmp")->save_to_memory(picture, 0);
    write_file(path, std::string(file.begin(), file.end()));
}

// The picture written in the format its name's extension says, BMP included.
inline void save_by_name(const vips::VImage& picture, const fs::path& path) {
    if (path.extension() == ".bmp")
        save_bmp(picture, path);
    else
        picture.write_to_file(path.string().c_str());
}

inline OutputFile output_file_at(const std::string& path) {
    ensure_vips_started();
    return {vips::VTarget::new_to_file(path.c_str()), path};
}

// Loads a written output whole, with no restrictions beyond the decoders in use. The program
// never reads AVIF or JPEG XL, so their decoders are let through for this load only.
inline vips::VImage load(const fs::path& path) {
    ensure_vips_started();
    const char* written_only[] = {"VipsForeignLoadHeif", "VipsForeignLoadJxl"};
    for (const char* loader : written_only)
        vips_operation_block_set(loader, FALSE);
    vips::VImage image;
    try {
        image = vips::VImage::new_from_file(path.string().c_str()).copy_memory();
    } catch (...) {
        for (const char* loader : written_only)
            vips_operation_block_set(loader, TRUE);
        throw;
    }
    for (const char* loader : written_only)
        vips_operation_block_set(loader, TRUE);
    return image;
}

inline std::vector<double> pixel(const vips::VImage& img, int x, int y) {
    return img.getpoint(x, y);
}

// One file at a time from a scratch source folder into a scratch destination.
class ConversionTest : public ::testing::Test {
  protected:
    Outcome convert(const std::string& name) {
        return _process_one(settings, src.str(), dst.str(), name);
    }
    std::string failure_of(const std::string& name) {
        try {
            convert(name);
        } catch (const std::exception& e) {
            return e.what();
        }
        ADD_FAILURE() << name << " converted without a failure";
        return "";
    }
    vips::VImage output(const std::string& name) { return load(dst / name); }
    // A source whose metadata cannot be kept fails alone, saying `reason`, under keep and
    // keep-no-location; when `an_image`, it converts with its metadata left behind.
    void expect_metadata_refused(const std::string& name, const std::string& reason,
                                 bool an_image) {
        for (const char* choice : {"strip", "keep", "keep-no-location"}) {
            settings.set_metadata(choice);
            settings.set_overwrite(true);
            if (choice == std::string("strip") && an_image) {
                EXPECT_EQ(convert(name), Outcome::ok) << name;
                continue;
            }
            const std::string failure = failure_of(name);
            EXPECT_EQ(failure.rfind(reason, 0), 0u) << name << " " << choice << ": " << failure;
        }
    }

    TempDir src;
    TempDir dst;
    JobSettings settings;
};

// Whether a folder of this system ignores letter case (NTFS, FAT, Wine's drives), asked of a new
// temporary folder and never of a simulation: there, two names that differ only in case are one
// file, and a test that makes both tests nothing.
inline bool temporary_folders_fold_case() {
    const TempDir probe;
    return folds_case(probe.path());
}

// Whether two of these names differ only in letter case.
inline bool has_case_twins(const std::vector<std::string>& names) {
    std::vector<std::string> lowered;
    for (std::string name : names) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        lowered.push_back(name);
    }
    std::sort(lowered.begin(), lowered.end());
    return std::adjacent_find(lowered.begin(), lowered.end()) != lowered.end();
}

inline constexpr const char* CASE_FOLDED_HERE =
    "names that differ only in letter case are one file in this system's folders";

}  // namespace tolvane::testing
