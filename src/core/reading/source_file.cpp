#include "source_file.h"

#include "core/failure.h"
#include "core/formats/whole_file.h"
#include "platform/file_errors.h"
#include "platform/file_reading.h"
#include "platform/folders.h"
#include "platform/utf8_paths.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace tolvane {

namespace {

namespace fs = std::filesystem;

platform::OpenedFile opened_or_thrown(platform::OpenedFile file, const std::error_code& ec) {
    if (ec == platform::FileErrc::not_a_regular_file)
        throw FailureError(FailureKind::not_a_regular_file);
    if (ec)
        throw library_failure(FailureKind::cannot_open, ec.message());
    return file;
}

// The folder `relative` leads to from `folder`, entered one folder at a time from the open parent,
// never through a link: no path length limit applies, and a folder swapped for a link after the
// listing leads nowhere.
platform::FileHandle open_folder_within(const std::string& folder, const fs::path& relative) {
    std::error_code ec;
    platform::FileHandle dir = platform::open_folder(platform::path_from_utf8(folder),
                                                     platform::FolderUse::pass_through, ec);
    if (ec)
        throw library_failure(FailureKind::cannot_open, ec.message());
    for (const auto& part : relative) {
        dir = platform::enter_folder(dir, platform::utf8_of(part),
                                     platform::FolderUse::pass_through, ec);
        if (ec == platform::FileErrc::not_a_folder_here)
            throw FailureError(FailureKind::way_became_link);
        if (ec)
            throw library_failure(FailureKind::cannot_open, ec.message());
    }
    return dir;
}

platform::OpenedFile open_within(const std::string& folder, const std::string& name) {
    const fs::path path = platform::path_from_utf8(name);
    const platform::FileHandle dir = open_folder_within(folder, path.parent_path());
    // The file itself may be a link to a file, as the listing allows.
    std::error_code ec;
    platform::OpenedFile file =
        platform::open_for_reading_in(dir, platform::utf8_of(path.filename()), ec);
    return opened_or_thrown(std::move(file), ec);
}

platform::OpenedFile open_at(const std::string& path) {
    std::error_code ec;
    platform::OpenedFile file = platform::open_for_reading(platform::path_from_utf8(path), ec);
    return opened_or_thrown(std::move(file), ec);
}

}  // namespace

SourceFile::SourceFile(const std::string& path) : SourceFile(open_at(path)) {}

SourceFile::SourceFile(const std::string& folder, const std::string& name)
    : SourceFile(open_within(folder, name)) {}

Bytes SourceFile::read(uint64_t offset, size_t n) const {
    if (offset >= file_.size)
        return {};
    return read_at(file_.handle, offset,
                   static_cast<size_t>(std::min<uint64_t>(n, file_.size - offset)));
}

}  // namespace tolvane
