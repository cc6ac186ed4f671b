/*
 * Keeps one table of failure kinds, with the text key, English wording and byte-count placeholders
 * of each, and answers lookups from it. english_text finds the wording for a Failure's kind and
 * fills in the values, sending byte counts through the size functions. The exception classes call
 * it while they are being built, so what() is fixed from then on and the structured Failure
 * travels beside it. failure_of goes the other way, from a caught exception back to a Failure. A
 * new kind needs a row in the table before it can be looked up or thrown.
 */
#include "failure.h"

#include "core/byte_sizes.h"

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

// One row per kind: the search stops at the first match, so a second row for the same kind would
// never be used.
struct KindRow {
    FailureKind kind;
    // Written out in full because it cannot be derived from the kind's name: the prefixes differ
    // between rows ("failure_", "fail_", "meta_"), and max_size_unreachable has none.
    std::string_view key;
    std::string_view english;
    // A name counts only for its own row. The "size" of unsupported_bmp_header is not listed, so
    // it stays a plain number, and its wording says "bytes" itself.
    std::vector<std::string> sizes = {};  // placeholders holding a count of bytes
};

// The English wordings, which the texts repeat under the same keys beside the French; a test holds
// the two to each other.
const KindRow KINDS[] = {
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
    {FailureKind::unsupported_bmp_header, "failure_unsupported_bmp_header",
     "unsupported BMP: an info header of {size} bytes"},
    {FailureKind::unsupported_bmp_pixels, "failure_unsupported_bmp_pixels",
     "unsupported BMP: {bits} bits per pixel with compression {compression}"},
    {FailureKind::no_memory_to_read, "failure_no_memory_to_read",
     "not enough memory to read the file"},
    {FailureKind::cannot_decode, "failure_cannot_decode", "cannot decode: {e}"},
    {FailureKind::cannot_resize, "failure_cannot_resize", "cannot resize: {e}"},
    {FailureKind::cannot_encode, "failure_cannot_encode", "cannot encode: {e}"},
    {FailureKind::too_large_for_format, "failure_too_large_for_format",
     "cannot write {format} wider or taller than {limit} pixels: this image is {width}×{height}"},
    {FailureKind::output_does_not_open, "failure_output_does_not_open",
     "the file written does not open as an image, so it was not kept: {e}"},
    {FailureKind::output_opens_at_other_size, "failure_output_opens_at_other_size",
     "the file written opens as {opened_width}×{opened_height} pixels instead of "
     "{width}×{height}, so it was not kept"},
    {FailureKind::damaged_image, "failure_damaged_image", "damaged or unreadable image data"},
    {FailureKind::cut_short, "failure_cut_short",
     "cannot decode: the file ends before the end of its {format} data"},
    {FailureKind::would_replace_source, "failure_would_replace_source",
     "its output would replace {other}, another source file of this run"},
    {FailureKind::same_output, "failure_same_output",
     "its output {output} is also the output of {source} in this run"},
    {FailureKind::unusable_suffix, "failure_unusable_suffix",
     "the suffix \"{text}\" cannot hold \"/\" or \"\\\", nor be \".\" or \"..\""},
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
    {FailureKind::max_size_unreachable,
     "max_size_unreachable",
     "cannot reach {limit}: {size} at quality {quality}",
     {"limit", "size"}},
    {FailureKind::not_a_number, "failure_not_a_number", "expected a number but got \"{text}\""},
    {FailureKind::number_out_of_range, "failure_number_out_of_range",
     "number out of range: \"{text}\""},
    {FailureKind::not_a_file_size, "failure_not_a_file_size",
     "expected a file size (bytes, or a number followed by k or M) but got \"{text}\""},
    {FailureKind::invalid_colour, "failure_invalid_colour",
     "invalid colour \"{text}\" (expected #RRGGBB)"},
    {FailureKind::folder_became_link, "fail_folder_became_link",
     "replaced by a link since it was listed"},
    {FailureKind::way_became_link, "fail_way_became_link",
     "a folder on its way was replaced by a link"},
    {FailureKind::output_folder_link, "fail_output_folder_link",
     "cannot create the folder {folder}: a link or a file is in its place"},
    {FailureKind::metadata_too_large,
     "meta_too_large",
     "cannot keep the metadata: its {kind} takes {size}, more than {limit}",
     {"size", "limit"}},
    {FailureKind::too_many_exif_entries, "meta_too_many_exif",
     "cannot keep the metadata: it holds more than {limit} EXIF entries"},
    {FailureKind::too_many_xmp_properties, "meta_too_many_xmp",
     "cannot keep the metadata: it holds more than {limit} XMP properties"},
    {FailureKind::too_many_iptc_datasets, "meta_too_many_iptc",
     "cannot keep the metadata: it holds more than {limit} IPTC datasets"},
    {FailureKind::cannot_reread_written, "meta_cannot_reread", "cannot read the file written: {e}"},
    {FailureKind::bad_extra_output, "failure_bad_extra_output",
     "the extra output \"{text}\" does not read: expected size:format:suffix, the size "
     "percent:N, fit:WxH, pad:WxH or fill:WxH"},
    {FailureKind::too_many_extra_outputs, "failure_too_many_extra_outputs",
     "at most {max} extra outputs can be written"},
    {FailureKind::extra_output_suffix_taken, "failure_extra_output_suffix_taken",
     "the suffix \"{text}\" would name two outputs of each image: every output needs a suffix of "
     "its own"},
    {FailureKind::not_a_dpi, "failure_not_a_dpi",
     "expected a resolution from 1 to 10000 dpi but got \"{text}\""},
    {FailureKind::source_changed_in_copy, "failure_source_changed_in_copy",
     "the source changed while it was copied as its output"},
    {FailureKind::worker_lost, "failure_worker_lost",
     "the process converting it ended before it was done ({e})"},
};

// Tells whether std::stoull can take the text without throwing. The largest 64-bit value has 20
// digits, so any 19 digits fit; a longer text is refused and english_text then shows it as it
// stands. Signs and spaces are refused too, though stoull would accept them in front.
bool all_digits(std::string_view text) {
    return !text.empty() && text.size() <= 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Searches the table from the top. The row lives as long as the program, so the views and
// references the lookups below return from it stay valid.
const KindRow& row_of(FailureKind kind) {
    const auto found = std::find_if(std::begin(KINDS), std::end(KINDS),
                                    [kind](const KindRow& row) { return row.kind == kind; });
    // Building a FailureError or an InvalidSetting goes through here as well, so a kind without a
    // row surfaces as this logic_error in place of the failure meant.
    if (found == std::end(KINDS))
        throw std::logic_error("a failure kind without a row");
    return *found;
}

}  // namespace

// Follows the order of the table, not of the enum, and a kind without a row does not appear.
const std::vector<FailureKind>& all_failure_kinds() {
    // Built once, on the first call; later calls return the same vector.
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

const std::vector<std::string>& size_placeholders(FailureKind kind) {
    return row_of(kind).sizes;
}

const std::vector<std::string>& memory_placeholders(FailureKind kind) {
    static const std::vector<std::string> none;
    // Kept apart from the rows' sizes because these read in binary units: "1610612736" needed with
    // a limit of "536870912" gives "needs about 1.5 GiB of memory; the limit is 512 MiB".
    static const std::vector<std::string> budget = {"needed", "limit"};
    return kind == FailureKind::over_memory_budget ? budget : none;
}

// Copies the wording piece by piece, replacing each placeholder on the way. For
// max_size_unreachable with limit "300000", size "412345" and quality "40" it gives "cannot reach
// 300 KB: 412.4 KB at quality 40": the first two are listed as sizes, the quality is not.
std::string english_text(const Failure& failure) {
    // Our wordings hold only their own placeholders, so one pass over them is enough; a value is
    // copied as it is, braces and all.
    const std::string_view wording = english_wording(failure.kind);
    const std::vector<std::string>& sizes = size_placeholders(failure.kind);
    const std::vector<std::string>& memory = memory_placeholders(failure.kind);
    std::string text;
    size_t pos = 0;
    while (pos < wording.size()) {
        const size_t open = wording.find('{', pos);
        // Sought from the opening brace on, so a "}" standing before it is not taken for its end.
        // Without an opening brace the result does not matter, as the next test leaves the loop
        // anyway.
        const size_t close = wording.find('}', open == std::string_view::npos ? pos : open);
        // Leaves pos where it is, so the rest of the wording is still appended after the loop.
        if (open == std::string_view::npos || close == std::string_view::npos)
            break;
        text.append(wording, pos, open - pos);
        const std::string_view name = wording.substr(open + 1, close - open - 1);
        // The map's transparent comparison (std::less<>) lets it be searched with a string_view,
        // without building a string for each name.
        const auto value = failure.values.find(name);
        // A value is reformatted only when its name is listed for this kind and it is all digits;
        // otherwise it goes in as given. A placeholder without a value keeps its braces in the
        // text, which makes the missing value visible.
        if (value != failure.values.end() && all_digits(value->second) &&
            std::find(sizes.begin(), sizes.end(), name) != sizes.end())
            text += decimal_size_text(std::stoull(value->second));
        else if (value != failure.values.end() && all_digits(value->second) &&
                 std::find(memory.begin(), memory.end(), name) != memory.end())
            text += binary_size_text(std::stoull(value->second));
        else if (value != failure.values.end())
            text += value->second;
        else
            text.append(wording, open, close + 1 - open);
        pos = close + 1;
    }
    // Adds what follows the last placeholder. When the wording ends with one, pos equals its
    // length and nothing is appended.
    text.append(wording, pos);
    return text;
}

// The base class is built first, so english_text reads the failure before it is moved into the
// member. Swapping the two would need a copy.
FailureError::FailureError(Failure failure)
    : std::runtime_error(english_text(failure)), failure_(std::move(failure)) {}

FailureError::FailureError(FailureKind kind, FailureValues values)
    : FailureError(Failure{kind, std::move(values)}) {}

// The text is copied for the message and moved only afterwards into the member, in the order base
// then member. It travels as "text", so the kind should be one whose wording holds {text}:
// not_a_number with "abc" gives: expected a number but got "abc".
InvalidSetting::InvalidSetting(FailureKind kind, std::string text)
    : std::invalid_argument(english_text({kind, {{"text", text}}})),
      failure_{kind, {{"text", std::move(text)}}} {}

// Returns a copy, so the result can outlive the exception. Two casts are needed because the two
// classes share no base of ours: one derives from std::runtime_error, the other from
// std::invalid_argument.
Failure failure_of(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const FailureError*>(&e))
        return ours->failure();
    if (const auto* setting = dynamic_cast<const InvalidSetting*>(&e))
        return setting->failure();
    // The wording of this kind is "{e}" alone, so english_text gives back exactly what what()
    // said.
    return {FailureKind::message, {{"e", e.what()}}};
}

// Returns the exception and leaves throwing it to the caller. The kind's wording needs an {e}, or
// the message would not show in what(): cannot_decode with "bad data" reads "cannot decode: bad
// data".
FailureError library_failure(FailureKind kind, std::string message) {
    return FailureError(kind, {{"e", std::move(message)}});
}

}  // namespace tolvane
