#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Every failure the program words itself. The core names the kind and its values; the texts hold
// the wording of each kind in every language, under failure_key(kind), so that the window and the
// command can tell it in the user's language. A message of a library (libvips, Exiv2, the system)
// travels as the value "e", after a lead of ours that says what was being done.
enum class FailureKind {
    message,  // a message no kind describes yet, shown as it stands in every language
    unknown,
    not_an_image,
    empty_file,
    not_a_regular_file,
    cannot_open,
    cannot_read,
    pixel_limit_megapixels,
    pixel_limit,
    image_too_large,
    over_memory_budget,
    unsupported_channels,
    truncated_bmp,
    unsupported_bmp_header,
    unsupported_bmp_pixels,
    no_memory_to_read,
    cannot_decode,
    cannot_resize,
    cannot_encode,
    too_large_for_format,
    output_does_not_open,
    output_opens_at_other_size,
    damaged_image,
    cut_short,
    would_replace_source,
    same_output,
    unusable_suffix,
    unreadable_folder,
    cannot_create_folder,
    cannot_create_file,
    cannot_write_file,
    cannot_write,
    cannot_set_dates,
    no_output_extension,
    no_output_format,
    cannot_read_metadata,
    cannot_write_metadata,
    cannot_remove_exif,
    cannot_start_library,
    stopped,
    max_size_unreachable,
    not_a_number,
    number_out_of_range,
    not_a_file_size,
    invalid_colour,
    folder_became_link,
    way_became_link,
    output_folder_link,
    metadata_too_large,
    too_many_exif_entries,
    too_many_xmp_properties,
    too_many_iptc_datasets,
    cannot_reread_written,
    bad_extra_output,
    too_many_extra_outputs,
    extra_output_suffix_taken,
    not_a_dpi,
    source_changed_in_copy,
    worker_lost,
};

// Placeholder name (without braces) -> its value, as the texts take them.
using FailureValues = std::map<std::string, std::string, std::less<>>;

struct Failure {
    FailureKind kind = FailureKind::message;
    FailureValues values;
};

// Every kind, for the tests that hold the texts to them.
const std::vector<FailureKind>& all_failure_kinds();

// The key of the kind's text in the two-language table ("failure_not_an_image"...).
std::string_view failure_key(FailureKind kind);

// The kind's English wording, with its placeholders in braces, as the texts hold it too.
std::string_view english_wording(FailureKind kind);

// The kind's placeholders whose values are sizes, given as a count of bytes in decimal digits, so
// that each language writes them in its own units ("300 KB", "300 Ko"; decimal_size_text in
// core/byte_sizes.h).
const std::vector<std::string>& size_placeholders(FailureKind kind);

// The kind's placeholders whose values are amounts of memory, given as a count of bytes in decimal
// digits, so that each language writes them in its own binary units ("512 MiB", "512 Mio";
// binary_size_text in core/byte_sizes.h).
const std::vector<std::string>& memory_placeholders(FailureKind kind);

// The failure in English, which is what a log or a test reads.
std::string english_text(const Failure& failure);

// The failure of a file, as an exception: what() is the English text.
class FailureError : public std::runtime_error {
  public:
    explicit FailureError(Failure failure);
    FailureError(FailureKind kind, FailureValues values = {});

    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
};

// A setting's text that does not read: an invalid argument to whoever parses it, and a failure of
// the file to a run that reads it. what() is the English text.
class InvalidSetting : public std::invalid_argument {
  public:
    InvalidSetting(FailureKind kind, std::string text);

    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
};

// What any exception says, structured: a FailureError's own failure, else the kind that shows a
// plain message as it stands.
Failure failure_of(const std::exception& e);

// A library's message after a lead of ours: the kind, with the message as "e".
FailureError library_failure(FailureKind kind, std::string message);

}  // namespace tolvane
