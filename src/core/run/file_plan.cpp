/*
 * Resolves one parsed settings snapshot into the plan a single file is converted by, and answers
 * the questions that depend on several of its fields together. plan_file fills the plan in one
 * pass and calls itself once for each extra output. A failure to find the format, or to read the
 * extra outputs, is held in the plan and thrown when the matching accessor asks for the value.
 */
#include "file_plan.h"

#include "core/writing/output_name.h"
#include "platform/utf8_paths.h"

namespace tolvane {

namespace fs = std::filesystem;

fs::path FilePlan::output_path() const {
    return platform::path_from_utf8(destination) / subfolder /
           platform::path_from_utf8(output_file);
}

std::string FilePlan::relative_output() const {
    return (subfolder / platform::path_from_utf8(output_file)).generic_string();
}

// Reads known_format_, which is null for an extension no format takes, rather than format(), which
// would throw. A null answer therefore covers an unknown format as well as no size limit.
const ImageFormat* FilePlan::format_ignoring_largest_size() const {
    return has_largest_size_ && known_format_ && !known_format_->takes_quality ? known_format_
                                                                               : nullptr;
}

uint64_t FilePlan::largest_size() const {
    // A name no format takes is not known to ignore it: the size is read, and the write then
    // fails on the name.
    if (!has_largest_size_ || format_ignoring_largest_size())
        return 0;
    return largest_size_.get();
}

FilePlan plan_file(const SettingsSnapshot& settings, const std::string& folder,
                   const std::string& destination, const std::string& name) {
    FilePlan plan;
    plan.folder = folder;
    plan.name = name;
    plan.destination = destination;
    const fs::path source = platform::path_from_utf8(name);
    plan.subfolder = source.parent_path();
    OutputName output =
        output_name(source.filename().string(), settings.suffix, settings.out_format);
    plan.output_file = std::move(output.file);
    plan.extension = std::move(output.extension);
    plan.known_format_ = output.format;
    // output.extension was moved from just above, so the failure is built from plan.extension.
    plan.format_ = Parsed<const ImageFormat*>::of([&] {
        if (!output.format)
            throw no_format_for(plan.extension);
        return output.format;
    });
    plan.suffix = settings.suffix;
    plan.resize = settings.resize;
    plan.quality = settings.quality;
    plan.background = settings.background;
    plan.metadata = settings.metadata;
    plan.overwrite = settings.overwrite;
    plan.keep_dates = settings.keep_dates;
    plan.has_largest_size_ = settings.has_max_file_size;
    plan.largest_size_ = settings.max_file_size;
    plan.extras_ = Parsed<std::vector<FilePlan>>::of([&] {
        std::vector<FilePlan> extras;
        for (const ExtraOutput& extra : settings.extra_outputs.get()) {
            SettingsSnapshot own = settings;
            own.resize = extra.resize;
            own.out_format = extra.out_format;
            own.suffix = extra.suffix;
            // Ends the recursion at one level: with the list left in, each extra output would plan
            // the same extras again without end.
            own.extra_outputs = std::vector<ExtraOutput>{};
            extras.push_back(plan_file(own, folder, destination, name));
        }
        return extras;
    });
    plan.never_larger = settings.never_larger;
    plan.has_dpi = settings.has_dpi;
    plan.dpi = settings.dpi;
    return plan;
}

}  // namespace tolvane
