#pragma once

#include "core/vips_runtime.h"

#include <vips/vips8>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tolvane::testing {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tolvane-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    fs::path path_;
};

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

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads a written output whole, with no restrictions beyond the decoders in use.
inline vips::VImage load(const fs::path& path) {
    return vips::VImage::new_from_file(path.c_str()).copy_memory();
}

inline std::vector<double> pixel(const vips::VImage& img, int x, int y) {
    return img.getpoint(x, y);
}

}  // namespace tolvane::testing
