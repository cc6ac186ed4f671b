#include "atomic_file.h"

#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/leftover_files.h"
#include "platform/new_file.h"
#include "platform/utf8_paths.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvane {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path,
                       const std::string& why) {
    throw std::runtime_error(what + " " + platform::utf8_of(path) + ": " + why);
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            fail("cannot create the folder", folder, ec.message());
    }

    // The file is written as the outputs are, whole before it takes the target's name. A new
    // file keeps the owner-only permissions it is made with: it holds one user's own settings.
    const std::filesystem::path in = folder.empty() ? std::filesystem::path(".") : folder;
    platform::remove_leftovers_once(in);
    platform::NewFile temp(in);
    if (temp.error() != 0)
        fail("cannot create a temporary file beside", target, platform::error_text(temp.error()));

    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const platform::Moved written = platform::write_some(temp.handle(), data, left);
        if (written.error != 0)
            fail("cannot write", target, platform::error_text(written.error));
        data += written.bytes;
        left -= static_cast<size_t>(written.bytes);
    }
    if (const int error = platform::flush_to_disk(temp.handle()); error != 0)
        fail("cannot write", target, platform::error_text(error));
    // A link in the target's place is replaced, never written through.
    const platform::PlaceOutcome placed = temp.place(target, true);
    if (placed.placed != platform::Placed::placed)
        fail("cannot replace", target, platform::error_text(placed.error));
}

}  // namespace tolvane
