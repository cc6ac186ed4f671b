#include "failure.h"

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

struct KindRow {
    FailureKind kind;
    std::string_view key;
    std::string_view english;
};

// The English wordings, which the texts repeat under the same keys beside the French; a test holds
// the two to each other.
constexpr KindRow KINDS[] = {
    {FailureKind::message, "failure_message", "{e}"},
    {FailureKind::unknown, "failure_unknown", "unknown failure"},
    {FailureKind::not_an_image, "failure_not_an_image", "not a {formats} or {last} image"},
    {FailureKind::empty_file, "failure_empty_file", "empty file"},
    {FailureKind::not_a_regular_file, "failure_not_a_regular_file", "not a regular file"},
    // The system's reason alone is already an English sentence: the lead is the other languages'.
    {FailureKind::cannot_open, "failure_cannot_open", "{e}"},
    {FailureKind::cannot_read, "failure_cannot_read", "{e}"},
    {FailureKind::pixel_limit_megapixels, "failure_pixel_limit_megapixels",
     "image of {width}×{height} pixels; the limit is {limit} megapixels"},
    {FailureKind::pixel_limit, "failure_pixel_limit",
     "image of {width}×{height} pixels; the limit is {limit} pixels"},
    {FailureKind::image_too_large, "failure_image_too_large",
     "image too large: {width}×{height} pixels"},
    {FailureKind::over_memory_budget, "failure_over_memory_budget",
     "needs about {needed} of memory; the limit is {limit}"},
    {FailureKind::unsupported_channels, "failure_unsupported_channels",
     "unsupported number of channels ({channels})"},
    {FailureKind::truncated_bmp, "failure_truncated_bmp",
     "truncated BMP: the header declares {declared} bytes, the file holds {size}"},
    {FailureKind::no_memory_to_read, "failure_no_memory_to_read",
     "not enough memory to read the file"},
    {FailureKind::cannot_decode, "failure_cannot_decode", "cannot decode: {e}"},
    {FailureKind::cannot_encode, "failure_cannot_encode", "cannot encode: {e}"},
    {FailureKind::damaged_image, "failure_damaged_image", "damaged or unreadable image data"},
    {FailureKind::would_replace_source, "failure_would_replace_source",
     "its output would replace {other}, another source file of this run"},
    {FailureKind::unreadable_folder, "failure_unreadable_folder", "cannot read this folder: {e}"},
    {FailureKind::cannot_create_folder, "failure_cannot_create_folder",
     "cannot create the folder {folder}: {e}"},
    {FailureKind::cannot_create_file, "failure_cannot_create_file",
     "cannot create a file in {folder}: {e}"},
    {FailureKind::cannot_write_file, "failure_cannot_write_file", "cannot write {path}: {e}"},
    {FailureKind::cannot_write, "failure_cannot_write", "cannot write: {e}"},
    {FailureKind::cannot_set_dates, "failure_cannot_set_dates",
     "cannot set the dates of {path}: {e}"},
    {FailureKind::no_output_extension, "failure_no_output_extension",
     "cannot choose an output format: the name has no extension"},
    {FailureKind::no_output_format, "failure_no_output_format",
     "cannot choose an output format for the extension \"{extension}\""},
    {FailureKind::cannot_read_metadata, "failure_cannot_read_metadata",
     "cannot read the metadata: {e}"},
    {FailureKind::cannot_write_metadata, "failure_cannot_write_metadata",
     "cannot write the metadata: {e}"},
    {FailureKind::cannot_remove_exif, "failure_cannot_remove_exif",
     "cannot remove the encoder's EXIF block: {e}"},
    {FailureKind::cannot_start_library, "failure_cannot_start_library",
     "cannot start the image library: {e}"},
    {FailureKind::stopped, "failure_stopped", "stopped"},
    {FailureKind::max_size_unreachable, "max_size_unreachable",
     "cannot reach {limit}: {size} at quality {quality}"},
};

const KindRow& row_of(FailureKind kind) {
    const auto found = std::find_if(std::begin(KINDS), std::end(KINDS),
                                    [kind](const KindRow& row) { return row.kind == kind; });
    if (found == std::end(KINDS))
        throw std::logic_error("a failure kind without a row");
    return *found;
}

}  // namespace

const std::vector<FailureKind>& all_failure_kinds() {
    static const std::vector<FailureKind> kinds = [] {
        std::vector<FailureKind> all;
        for (const KindRow& row : KINDS)
            all.push_back(row.kind);
        return all;
    }();
    return kinds;
}

std::string_view failure_key(FailureKind kind) {
    return row_of(kind).key;
}

std::string_view english_wording(FailureKind kind) {
    return row_of(kind).english;
}

std::string english_text(const Failure& failure) {
    // Our wordings hold only their own placeholders, so one pass over them is enough; a value is
    // copied as it is, braces and all.
    const std::string_view wording = english_wording(failure.kind);
    std::string text;
    size_t pos = 0;
    while (pos < wording.size()) {
        const size_t open = wording.find('{', pos);
        const size_t close = wording.find('}', open == std::string_view::npos ? pos : open);
        if (open == std::string_view::npos || close == std::string_view::npos)
            break;
        text.append(wording, pos, open - pos);
        const auto value = failure.values.find(wording.substr(open + 1, close - open - 1));
        if (value != failure.values.end())
            text += value->second;
        else
            text.append(wording, open, close + 1 - open);
        pos = close + 1;
    }
    text.append(wording, pos);
    return text;
}

FailureError::FailureError(Failure failure)
    : std::runtime_error(english_text(failure)), failure_(std::move(failure)) {}

FailureError::FailureError(FailureKind kind, FailureValues values)
    : FailureError(Failure{kind, std::move(values)}) {}

Failure failure_of(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const FailureError*>(&e))
        return ours->failure();
    return {FailureKind::message, {{"e", e.what()}}};
}

FailureError library_failure(FailureKind kind, std::string message) {
    return FailureError(kind, {{"e", std::move(message)}});
}

}  // namespace tolvane
