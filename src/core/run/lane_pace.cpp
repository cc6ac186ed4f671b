#include "lane_pace.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace tolvane {

namespace {

double seconds_of(LanePace::Clock clock) {
    return double(clock.count()) / 1000.0;
}

// A file past the time its pixels promised is taken as this far through, so that its time left
// grows with its overrun instead of reaching nothing while it still converts.
constexpr double AT_MOST_DONE = 0.95;

// The first rows of a file cost more than their share (its header, the first strips of the
// decoder): a share below this tells too little of the pace.
constexpr double TELLING_SHARE = 0.1;

}  // namespace

void LanePace::start(const std::vector<Listed>& entries) {
    *this = LanePace{};
    for (const Listed& entry : entries)
        types_[entry.type].listed += entry.bytes;
    entries_ = entries;
    files_ = int(entries.size());
}

void LanePace::see(const std::string& type, uint64_t bytes, uint64_t pixels) {
    ++seen_;
    Type& seen = types_[type];
    seen.seen += bytes;
    if (pixels > 0) {
        seen.known += bytes;
        seen.pixels += pixels;
    }
}

void LanePace::file_started(const std::string& name, const std::string& type, uint64_t bytes,
                            uint64_t pixels, Clock now) {
    // A file converted a second time to learn its own error text goes on from its first start.
    const auto [file, first] = in_progress_.try_emplace(name);
    if (!first)
        return;
    file->second.pixels = pixels;
    file->second.started = seconds_of(now);
    see(type, bytes, pixels);
    lanes_ = std::max(lanes_, int(in_progress_.size()));
}

void LanePace::file_progress(const std::string& name, double share, Clock now) {
    const auto file = in_progress_.find(name);
    if (file == in_progress_.end() || !(share > 0))
        return;
    file->second.share = std::min(share, 1.0);
    file->second.share_at = seconds_of(now);
}

void LanePace::file_finished(const std::string& name, const std::string& type, uint64_t bytes,
                             uint64_t pixels, Clock now) {
    ++finished_;
    const auto file = in_progress_.find(name);
    if (file == in_progress_.end()) {
        see(type, bytes, pixels);
        return;
    }
    // A file that failed before its pixels were known spent its lane's time on nothing the
    // files to come will need.
    if (pixels > 0) {
        spent_ += std::max(seconds_of(now) - file->second.started, 0.0);
        spent_pixels_ += double(pixels);
    }
    in_progress_.erase(file);
}

std::optional<double> LanePace::seconds_per_pixel() const {
    double spent = spent_, pixels = spent_pixels_;
    for (const auto& [name, file] : in_progress_) {
        if (file.share && *file.share >= TELLING_SHARE && file.pixels > 0) {
            spent += std::max(file.share_at - file.started, 0.0);
            pixels += *file.share * double(file.pixels);
        }
    }
    if (pixels <= 0)
        return std::nullopt;
    return spent / pixels;
}

double LanePace::pixels_per_byte(const std::string& type) const {
    double known = 0, pixels = 0;
    for (const auto& [name, seen] : types_) {
        known += double(seen.known);
        pixels += double(seen.pixels);
    }
    const auto own = types_.find(type);
    if (own != types_.end() && own->second.known > 0)
        return double(own->second.pixels) / double(own->second.known);
    return known > 0 ? pixels / known : 0;
}

std::optional<LanePace::Clock> LanePace::left(Clock clock) const {
    if (finished_ >= files_)
        return std::nullopt;
    const double now = seconds_of(clock);
    const std::optional<double> pace = seconds_per_pixel();
    if (!pace)
        return std::nullopt;
    std::vector<double> busy;
    for (const auto& [name, file] : in_progress_) {
        const double whole = *pace * double(file.pixels);
        const double on = std::max(now - file.started, 0.0);
        const double at_pace =
            file.share ? (1 - *file.share) * whole - (now - file.share_at) : whole - on;
        busy.push_back(std::max(at_pace, on * (1 - AT_MOST_DONE) / AT_MOST_DONE));
    }
    const int lanes = std::max({lanes_, int(in_progress_.size()), 1});
    // The files to come are the listing's last ones; the very last, which decide how the lanes
    // end, are placed one by one, and the many before them shared out.
    const size_t to_come = size_t(std::max(files_ - seen_, 0));
    const size_t placed = std::min(to_come, size_t(4 * lanes));
    std::vector<double> last;
    std::map<std::string, uint64_t> last_bytes;
    for (size_t i = entries_.size() - placed; i < entries_.size(); ++i) {
        last.push_back(*pace * double(entries_[i].bytes) * pixels_per_byte(entries_[i].type));
        last_bytes[entries_[i].type] += entries_[i].bytes;
    }
    double bulk = 0;
    for (const auto& [name, type] : types_) {
        const uint64_t left_bytes = type.listed - std::min(type.seen, type.listed);
        const uint64_t shared = left_bytes - std::min(left_bytes, last_bytes[name]);
        bulk += *pace * double(shared) * pixels_per_byte(name);
    }
    const double seconds = lanes_end(std::move(busy), lanes, bulk, last);
    return Clock{static_cast<long long>(std::ceil(seconds * 1000))};
}

double lanes_end(std::vector<double> busy, int lanes, double bulk,
                 const std::vector<double>& last) {
    busy.resize(std::max<size_t>(busy.size(), size_t(std::max(lanes, 1))), 0.0);
    for (double& free_at : busy)
        free_at = std::max(free_at, 0.0);
    std::sort(busy.begin(), busy.end());
    // Many files level the lanes they go to: the first lanes free fill up to one height, the
    // lanes busy past it stay as they are. Placing each would make a run of many small files
    // slow to estimate, and changes the end by less than one of them.
    if (bulk > 0) {
        double below = 0;
        for (size_t j = 1; j <= busy.size(); ++j) {
            below += busy[j - 1];
            const double level = (bulk + below) / double(j);
            if (j == busy.size() || level <= busy[j]) {
                std::fill(busy.begin(), busy.begin() + std::ptrdiff_t(j), level);
                break;
            }
        }
    }
    std::priority_queue<double, std::vector<double>, std::greater<>> free_at(busy.begin(),
                                                                             busy.end());
    double end = busy.back();
    for (const double seconds : last) {
        const double start = free_at.top();
        free_at.pop();
        free_at.push(start + std::max(seconds, 0.0));
        end = std::max(end, start + std::max(seconds, 0.0));
    }
    return end;
}

}  // namespace tolvane
