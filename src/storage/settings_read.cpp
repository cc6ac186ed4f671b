#include "settings_read.h"

#include "platform/file_reading.h"
#include "platform/file_status.h"

#include <cstdint>

#include <glib.h>

namespace tolvane {

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit) {
    std::error_code ec;
    // By its name first (through a link), so that a pipe or a device is never opened.
    const auto status = platform::status_of(path, platform::Links::followed, ec);
    if (!status || status->kind != platform::FileKind::regular || status->size > limit)
        return std::nullopt;
    // Again once open, which never blocks: the name may have been given to something else in
    // between, and a pipe put there opens at once and is refused.
    const platform::OpenedFile file = platform::open_for_reading(path, ec);
    if (ec || file.size > limit)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(file.size));
    char chunk[16384];
    for (;;) {
        const std::size_t got =
            platform::read_at(file.handle, text.size(), chunk, sizeof chunk, ec);
        if (ec)
            return std::nullopt;
        if (got == 0)
            break;
        // The size told is not trusted: a file may grow while it is read, and some system files
        // tell a size of 0 whatever they hold.
        if (got > limit - text.size())
            return std::nullopt;
        text.append(chunk, got);
    }
    return text;
}

std::optional<std::string> read_settings_file(const std::filesystem::path& path,
                                              std::size_t limit) {
    auto text = read_small_file(path, limit);
    if (text && !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr))
        return std::nullopt;
    return text;
}

}  // namespace tolvane
