/*
 * Writes a buffer out to a named file and reads a byte range from an open one, turning each system
 * error into a thrown failure, so callers have no status to test.
 */
#include "whole_file.h"

#include "platform/error_text.h"
#include "platform/file_io.h"
#include "platform/file_reading.h"
#include "platform/utf8_paths.h"

namespace tolvane {

void write_whole_file(const std::string& path, const void* data, std::size_t size, FailureKind kind,
                      const std::string& shown_as) {
    const auto failure = [&](int error) {
        return FailureError(kind, {{"path", shown_as.empty() ? path : shown_as},
                                   {"e", platform::error_text(error)}});
    };
    platform::OpenedByName file = platform::open_to_write(platform::path_from_utf8(path));
    if (file.error != 0)
        throw failure(file.error);
    const char* at = static_cast<const char*>(data);
    std::size_t left = size;
    // One write may take only part: with 10 bytes left and 4 written, 6 remain for the next turn.
    // The loop has no check of its own for zero progress, so it relies on write_some reporting
    // that as an error.
    while (left > 0) {
        const platform::Moved written = platform::write_some(file.file.native(), at, left);
        if (written.error != 0)
            throw failure(written.error);
        at += written.bytes;
        left -= static_cast<std::size_t>(written.bytes);
    }
    // The close of a written file can report the write's failure (on network file systems).
    if (const int error = platform::close_file(file.file); error != 0)
        throw failure(error);
}

std::vector<unsigned char> read_at(const platform::FileHandle& file, std::uint64_t offset,
                                   std::size_t n) {
    std::vector<unsigned char> bytes(n);
    std::error_code ec;
    // Cuts the zero-filled tail: asking for 16 bytes with 5 left in the file returns 5.
    bytes.resize(platform::read_at(file, offset, bytes.data(), n, ec));
    if (ec)
        throw library_failure(FailureKind::cannot_read, ec.message());
    return bytes;
}

}  // namespace tolvane
