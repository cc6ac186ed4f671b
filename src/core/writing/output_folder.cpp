/*
 * Walks from the destination down the parts of a relative path, making and entering each from the
 * handle of the folder before it, so that `folder_` ends as the deepest one. `path_` is then
 * derived from that handle, while `real_` keeps the plain path for messages. An empty relative
 * path skips the walk and leaves the destination itself open.
 */
#include "output_folder.h"

#include "core/failure.h"
#include "core/text_rules.h"
#include "platform/file_errors.h"
#include "platform/folders.h"
#include "platform/utf8_paths.h"

#include <stdexcept>
#include <utility>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

FailureError cannot_make(const fs::path& relative, const std::string& why) {
    return FailureError(FailureKind::cannot_create_folder,
                        {{"folder", relative.generic_string()}, {"e", why}});
}

}  // namespace

OutputFolder::OutputFolder(const fs::path& destination, const fs::path& relative)
    : real_(relative.empty() ? destination : destination / relative) {
    using platform::FolderUse;
    std::error_code ec;
    // The destination itself may be reached through a link: the user named it.
    folder_ = platform::open_folder(destination, FolderUse::pass_through, ec);
    if (ec)
        throw cannot_make(relative, ec.message());
    for (const auto& part : relative) {
        const std::string name = platform::utf8_of(part);
        // A name already there is no failure, since an earlier run or another lane may have made
        // it; entering it then tells whether it is a folder.
        if (!platform::make_folder_in(folder_, name, ec) && ec != std::errc::file_exists)
            throw cannot_make(relative, ec.message());
        folder_ = platform::enter_folder(folder_, name, FolderUse::pass_through, ec);
        if (ec == platform::FileErrc::not_a_folder_here)
            throw FailureError(FailureKind::output_folder_link,
                               {{"folder", relative.generic_string()}});
        if (ec)
            throw cannot_make(relative, ec.message());
    }
    path_ = platform::path_to_open_folder(folder_).value_or(real_);
}

std::string OutputFolder::naming_folder(std::string message) const {
    return with_name_replaced(std::move(message), path_.string(), real_.string());
}

}  // namespace tolvane
