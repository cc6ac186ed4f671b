#pragma once

#include "core/formats.h"
#include "core/job_settings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane {

// Everything one file of a run is converted by, resolved once as it starts from one parsed
// snapshot of the settings: where it comes from, where its output goes and in which format, how
// it is resized and encoded, and what it keeps. The stages after it take this plan and never the
// settings, so that a file's output name is formed and its format found once. A setting that does
// not read still fails only the files that need it, where they need it (see Parsed).
struct FilePlan {
    std::string folder;  // the source folder
    std::string name;    // the source within it, '/' between its subfolders ("2024/a.jpg")

    std::string destination;  // the folder the outputs go to; empty for a file only previewed
    // The output: its subfolder within the destination (the source's own), its file name and the
    // extension that chooses its encoder (".jpg"; empty when none could be formed).
    std::filesystem::path subfolder;
    std::string output_file;
    std::string extension;
    // The suffix as typed, checked where the run checks its output names (see usable_suffix).
    std::string suffix;

    ResizeSettings resize;
    int quality = 85;
    Parsed<Rgb> background;
    Parsed<MetadataChoice> metadata;
    bool overwrite = false;
    bool keep_dates = false;
    // An output larger than its source becomes the source's bytes where it may (see
    // NeverLarger in writing/never_larger.h).
    bool never_larger = false;
    // The resolution written, in dots per inch; not set for what the pixels carry.
    bool has_dpi = false;
    Parsed<int> dpi;

    // The output's format; throws the failure a run reports when no format takes its extension.
    const ImageFormat& format() const { return *format_.get(); }
    // The same, null for none.
    const ImageFormat* known_format() const { return known_format_; }

    // The output's path: destination / subfolder / file.
    std::filesystem::path output_path() const;
    // The output relative to the destination, '/' between its folders ("2024/a_web.jpg").
    std::string relative_output() const;

    // With a largest file size, the output's format when it takes no quality (PNG, BMP, TIFF,
    // GIF), which the size then skips; null otherwise.
    const ImageFormat* format_ignoring_largest_size() const;
    // The largest size the output answers to, in bytes: 0 for none, or for a format that ignores
    // it; throws when the size given does not read.
    uint64_t largest_size() const;

    // Whether the settings ask for extra outputs of this source, even ones that do not read.
    bool has_extra_outputs() const { return !extras_.ok() || !extras_.get().empty(); }
    // Their plans, in order: each this plan for its own size, format and suffix, with no extra
    // outputs of its own. Throws the failure of reading them, which fails the whole source.
    const std::vector<FilePlan>& extra_outputs() const { return extras_.get(); }

  private:
    friend FilePlan plan_file(const SettingsSnapshot& settings, const std::string& folder,
                              const std::string& destination, const std::string& name);

    Parsed<const ImageFormat*> format_;  // never null when it holds a value
    const ImageFormat* known_format_ = nullptr;
    bool has_largest_size_ = false;
    Parsed<uint64_t> largest_size_;
    Parsed<std::vector<FilePlan>> extras_;
};

// The plan of the file `name` (relative, it may lead through subfolders) of `folder`, whose output
// goes into `destination`.
FilePlan plan_file(const SettingsSnapshot& settings, const std::string& folder,
                   const std::string& destination, const std::string& name);

}  // namespace tolvane
