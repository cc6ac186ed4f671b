#include "batch_run.h"

#include "core/image_conversion.h"
#include "core/output_name.h"

#include <filesystem>

namespace tolvane {

namespace fs = std::filesystem;

bool has_image_extension(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (std::string_view ext : EXTENSIONS) {
        if (lower.size() >= ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            return true;
        }
    }
    return false;
}

BatchRun::BatchRun(const JobSettings& settings, RunEvents events)
    : settings_(settings), events_(std::move(events)) {}

BatchRun::~BatchRun() {
    stop();
    if (worker_.joinable())
        worker_.join();
}

void BatchRun::finish() {
    in_progress_ = false;
}

void BatchRun::stop() {
    stop_ = true;
}

StartResult BatchRun::_start(const std::string& src_dir, const std::string& dst_dir) {
    if (in_progress_)
        return {StartCheck::busy};
    const std::string src = trim_blanks(src_dir);
    std::error_code ec;
    if (src.empty() || !fs::is_directory(src, ec))
        return {StartCheck::bad_source};
    std::string dst = trim_blanks(dst_dir);
    if (dst.empty())
        dst = (fs::path(src) / "resized").string();
    fs::create_directories(dst);

    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
        const std::string name = entry.path().filename().string();
        // A link counts when it leads to a regular file.
        if (has_image_extension(name) && entry.is_regular_file(ec))
            files.push_back(name);
    }
    if (files.empty())
        return {StartCheck::no_images};

    if (worker_.joinable())
        worker_.join();  // the previous run has already reported its end
    in_progress_ = true;
    stop_ = false;
    worker_ = std::thread([this, src, dst, files] { _process(src, dst, files); });
    return {StartCheck::started, static_cast<int>(files.size())};
}

void BatchRun::_process(const std::string& src, const std::string& dst,
                        const std::vector<std::string>& files) {
    int ok = 0;
    int skipped = 0;
    std::vector<std::string> errors;
    for (size_t i = 0; i < files.size(); ++i) {
        if (stop_)
            return;
        const std::string& name = files[i];
        try {
            if (_process_one(settings_, src, dst, name) == Outcome::skipped) {
                ++skipped;
            } else {
                ++ok;
            }
        } catch (const std::exception& e) {
            errors.push_back(name + " : " + e.what());
        } catch (...) {
            errors.push_back(name + " : unknown failure");
        }
        if (events_.progress)
            events_.progress(static_cast<int>(i + 1), name);
    }
    if (events_.done)
        events_.done(ok, skipped, errors, dst);
}

}  // namespace tolvane
