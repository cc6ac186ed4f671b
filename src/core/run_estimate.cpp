#include "run_estimate.h"

#include "core/batch_run.h"
#include "core/preview.h"
#include "core/text_rules.h"
#include "platform/utf8_paths.h"

#include <filesystem>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// The sample's output bytes per source byte, applied to the whole run's source bytes. Measured on
// the benchmark's photos against a real run, this followed the run more closely than the mean
// output per file, since the run's files differ in size far more than their ratios do.
uint64_t scaled_to_run(const RunEstimate& estimate) {
    if (estimate.sample_bytes_in == 0)
        return 0;
    const long double ratio =
        static_cast<long double>(estimate.sample_bytes_out) / estimate.sample_bytes_in;
    // Adding one half rounds to the nearest byte: 250 bytes out for 1000 in, over a run of 10003,
    // gives 2500.75 and so 2501.
    return static_cast<uint64_t>(ratio * estimate.bytes_in + 0.5L);
}

// The settings of one extra output alone: its mode, numbers, format and suffix over the rest.
JobSettings extra_settings(const JobSettings& settings, const ExtraOutput& extra) {
    JobSettings own(settings);
    const auto text_of = [](const Parsed<int>& number) {
        return number.ok() ? std::to_string(number.get()) : std::string();
    };
    switch (extra.resize.mode) {
        case ResizeMode::percent:
            own.set_mode("percent");
            own.set_percent(text_of(extra.resize.percent));
            break;
        case ResizeMode::fit:
            own.set_mode("fit");
            own.set_max_width(text_of(extra.resize.max_width));
            own.set_max_height(text_of(extra.resize.max_height));
            break;
        case ResizeMode::pad:
        case ResizeMode::fill:
            own.set_mode(extra.resize.mode == ResizeMode::pad ? "pad" : "fill");
            own.set_exact_width(text_of(extra.resize.exact_width));
            own.set_exact_height(text_of(extra.resize.exact_height));
            break;
        case ResizeMode::none:
            own.set_mode("none");
            break;
    }
    own.set_out_format(extra.out_format);
    own.set_suffix(extra.suffix);
    own.set_extra_outputs({});
    return own;
}

}  // namespace

RunListing list_run_files(const JobSettings& settings, const std::string& src_dir,
                          const std::string& dst_dir) {
    RunListing listing;
    const std::string src = trim_blanks(src_dir);
    std::error_code ec;
    if (src.empty() || !fs::is_directory(platform::path_from_utf8(src), ec))
        return listing;
    listing.dst = run_destination(src, dst_dir);
    const std::vector<ListedSource> entries =
        list_sources(platform::path_from_utf8(src), settings.recursive(),
                     platform::path_from_utf8(listing.dst), ec);
    if (ec) {
        listing.message = ec.message();
        return listing;
    }
    listing.source_ok = true;
    for (const ListedSource& entry : entries) {
        if (!entry.unreadable)
            listing.files.push_back(entry.name);
    }
    return listing;
}

// With 10 files and a limit of 4 this gives positions 1, 3, 6 and 8; when the count is within the
// limit, each position comes out once. A negative limit counts as 0.
std::vector<size_t> spread_sample(size_t count, int limit) {
    const size_t taken = std::min(count, size_t(std::max(limit, 0)));
    std::vector<size_t> positions;
    // The middle of each of `taken` equal stretches of the listing.
    for (size_t i = 0; i < taken; ++i)
        positions.push_back((2 * i + 1) * count / (2 * taken));
    return positions;
}

RunEstimate estimate_run(const JobSettings& settings, const std::string& src_dir,
                         const std::string& dst_dir, StopSignal* stop, const FileGuards* limits) {
    RunEstimate estimate;
    const JobSettings snapshot = settings.snapshot();
    const RunListing listing = list_run_files(snapshot, src_dir, dst_dir);
    estimate.source_ok = listing.source_ok;
    estimate.message = listing.message;
    if (!listing.source_ok)
        return estimate;
    const std::string src = trim_blanks(src_dir);
    estimate.files = static_cast<int>(listing.files.size());
    // Extra outputs that do not read fail every file of the run, as the main output's do not.
    const SettingsSnapshot parsed = snapshot.parsed();
    const std::vector<ExtraOutput> extras =
        parsed.extra_outputs.ok() ? parsed.extra_outputs.get() : std::vector<ExtraOutput>{};
    for (const std::string& name : listing.files) {
        std::error_code ec;
        const uintmax_t size =
            fs::file_size(platform::path_from_utf8(src) / platform::path_from_utf8(name), ec);
        if (!ec)
            estimate.bytes_in += size;
    }
    for (const size_t position : spread_sample(listing.files.size())) {
        if (stop && stop->raised()) {
            estimate.stopped = true;
            break;
        }
        const PreviewResult rendered = render_preview(snapshot, src, listing.files[position], stop,
                                                      limits, PreviewDisplay::bytes_only);
        if (rendered.failure) {
            if (rendered.failure->kind == FailureKind::stopped) {
                estimate.stopped = true;
                break;
            }
            continue;
        }
        ++estimate.sample;
        estimate.sample_bytes_in += rendered.source_bytes;
        estimate.sample_bytes_out += rendered.encoded.size();
        // Each extra output counts as the run writes it: its own size and format.
        for (const ExtraOutput& extra : extras) {
            const PreviewResult also =
                render_preview(extra_settings(snapshot, extra), src, listing.files[position], stop,
                               limits, PreviewDisplay::bytes_only);
            if (also.failure && also.failure->kind == FailureKind::stopped) {
                estimate.stopped = true;
                break;
            }
            if (!also.failure)
                estimate.sample_bytes_out += also.encoded.size();
        }
        if (estimate.stopped)
            break;
    }
    estimate.bytes_out = scaled_to_run(estimate);
    return estimate;
}

}  // namespace tolvane
