#include "batch_run.h"

#include "core/image_conversion.h"
#include "core/output_name.h"
#include "core/vips_runtime.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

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

// What the lanes of one run have counted so far.
struct BatchRun::Tally {
    std::mutex mutex;
    int finished = 0;
    int ok = 0;
    int skipped = 0;
    std::vector<std::optional<std::string>> errors;  // by position in the file list
};

namespace {

// Files whose outputs could coincide, in list order; groups in the order of their first file.
std::vector<std::vector<size_t>> groups_by_output(const std::vector<std::string>& files) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> group_of;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto [at, added] =
            group_of.try_emplace(ascii_lower(split_name(files[i]).base), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

}  // namespace

int BatchRun::lane_count(const std::string& src, const std::string& dst, size_t groups) const {
    std::error_code ec;
    if (fs::equivalent(src, dst, ec))
        return 1;
    int lanes = lanes_ > 0 ? lanes_.load() : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(lanes, 1, static_cast<int>(std::max<size_t>(groups, 1)));
}

void BatchRun::convert_into(Tally& tally, const std::string& src, const std::string& dst,
                            const std::vector<std::string>& files, size_t index, bool alone) {
    const std::string& name = files[index];
    std::optional<Outcome> outcome;
    std::string error;
    try {
        if (alone) {
            outcome = _process_one(settings_, src, dst, name);
        } else {
            try {
                std::shared_lock lanes(library_);
                outcome = _process_one(settings_, src, dst, name, ErrorText::shared);
            } catch (const LibraryError&) {
                // Converted again with the other lanes paused, so the message is this file's own.
                std::unique_lock only_this(library_);
                outcome = _process_one(settings_, src, dst, name);
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown failure";
    }
    std::lock_guard lock(tally.mutex);
    if (!outcome) {
        tally.errors[index] = name + " : " + error;
    } else if (*outcome == Outcome::skipped) {
        ++tally.skipped;
    } else {
        ++tally.ok;
    }
    // Posted under the lock, so the counts reach the window in order.
    if (events_.progress)
        events_.progress(++tally.finished, name);
}

void BatchRun::_process(const std::string& src, const std::string& dst,
                        const std::vector<std::string>& files) {
    Tally tally;
    tally.errors.resize(files.size());
    const auto groups = groups_by_output(files);
    const int lanes = lane_count(src, dst, groups.size());
    tolvane::set_threads_per_image(
        lanes > 1 && threads_per_image_ == 0 ? 1 : threads_per_image_.load());
    std::atomic<size_t> next_group{0};
    const auto lane = [&] {
        for (size_t g = next_group++; g < groups.size() && !stop_; g = next_group++) {
            for (size_t index : groups[g]) {
                if (stop_)
                    return;
                convert_into(tally, src, dst, files, index, lanes == 1);
            }
        }
    };
    std::vector<std::thread> others;
    for (int i = 1; i < lanes; ++i)
        others.emplace_back(lane);
    lane();
    for (auto& thread : others)
        thread.join();
    release_spare_memory();
    if (stop_)
        return;

    std::vector<std::string> errors;
    for (auto& line : tally.errors) {
        if (line)
            errors.push_back(std::move(*line));
    }
    if (events_.done)
        events_.done(tally.ok, tally.skipped, errors, dst);
}

}  // namespace tolvane
