#include "never_larger.h"

#include "core/failure.h"
#include "core/writing/output_check.h"
#include "core/writing/output_target.h"
#include "platform/file_reading.h"
#include "platform/utf8_paths.h"

#include <algorithm>

namespace tolvane {
namespace {

// Copied in pieces, so that a large source costs no more memory than a small one.
constexpr uint64_t COPY_PIECE = 1 << 20;

void copy_source(const OpenedSource& source, const std::string& file,
                 const std::filesystem::path& path) {
    OutputTarget output(file, path.string());
    const uint64_t size = source.size();
    for (uint64_t at = 0; at < size; at += COPY_PIECE) {
        const size_t wanted = size_t(std::min(COPY_PIECE, size - at));
        const Bytes piece = source.read(at, wanted);
        // Cut short since it was opened: what was decoded is no longer all there.
        if (piece.size() != wanted)
            throw FailureError(FailureKind::source_changed_in_copy);
        output.write_all(piece);
    }
    // Grown since it was opened: the copy would not be the whole file.
    std::error_code ec;
    const auto now = platform::size_now(source.handle(), ec);
    if (ec || !now || *now != size)
        throw FailureError(FailureKind::source_changed_in_copy);
    output.finish();
}

}  // namespace

uint64_t written_size(const std::string& file, const std::filesystem::path& path) {
    std::error_code ec;
    const platform::OpenedFile written =
        platform::open_for_reading(platform::path_from_utf8(file), ec);
    if (ec)
        throw FailureError(FailureKind::cannot_reread_written,
                           {{"e", path.string() + ": " + ec.message()}});
    return written.size;
}

void apply_never_larger(NeverLarger& rule, const std::string& file, uint64_t written,
                        const ImageFormat& format, const std::filesystem::path& path) {
    if (!rule.source || written <= rule.source->size())
        return;
    if (!rule.may_copy) {
        rule.larger = true;
        return;
    }
    copy_source(*rule.source, file, path);
    check_output_opens(format, file, rule.stored_width, rule.stored_height, path);
}

}  // namespace tolvane
