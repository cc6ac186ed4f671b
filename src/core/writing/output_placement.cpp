#include "output_placement.h"

#include "core/failure.h"
#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/leftover_files.h"
#include "platform/new_file.h"

#include <string>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// What was being done to which file, then the system's own reason.
FailureError system_error(FailureKind kind, const char* place, const fs::path& path, int error) {
    return FailureError(kind, {{place, path.string()}, {"e", platform::error_text(error)}});
}

FailureError write_error(const fs::path& path, int error) {
    return system_error(FailureKind::cannot_write_file, "path", path, error);
}

}  // namespace

unsigned process_umask() {
    return platform::creation_mask();
}

Placement place_output(const fs::path& path, bool replace,
                       const std::function<void(const std::string& file)>& write,
                       const FileTimes* times) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // What an earlier run killed while writing here left behind.
    platform::remove_leftovers_once(folder);
    platform::NewFile temp(folder);
    if (temp.error() != 0)
        throw system_error(FailureKind::cannot_create_file, "folder", folder, temp.error());
    write(temp.name());

    // The name itself, never what a link there points to: the link is what gets replaced, and a
    // link's target lends the new file nothing.
    const bool replacing = platform::name_taken(path);
    if (replacing && !replace)
        return Placement::name_taken;
    const unsigned mode = (replacing ? platform::permission_bits_at(path) : std::nullopt)
                              .value_or(0666 & ~process_umask());
    // Permission bits and kept dates are the file's attributes, not its content: where the file
    // system cannot hold them, the output is written without them rather than not at all.
    if (const int error = platform::set_permission_bits(temp.handle(), mode);
        error != 0 && !platform::attribute_not_held(error))
        throw write_error(path, error);
    if (times) {
        const platform::FileDates& dates = *times;
        if (const int error = platform::set_file_dates(temp.handle(), dates);
            error != 0 && !platform::attribute_not_held(error))
            throw system_error(FailureKind::cannot_set_dates, "path", path, error);
    }
    // Replacing a file: the new content must be on disk before the old one goes.
    if (replacing) {
        if (const int error = platform::flush_to_disk(temp.handle()); error != 0)
            throw write_error(path, error);
    }
    const platform::PlaceOutcome outcome = temp.place(path, replace);
    if (outcome.placed == platform::Placed::failed)
        throw write_error(path, outcome.error);
    return outcome.placed == platform::Placed::placed ? Placement::placed : Placement::name_taken;
}

}  // namespace tolvane
