#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// Reads a number as a typed field holds it: blanks around it are ignored and a fractional part is
// truncated toward zero ("12.7" gives 12, "-5.9" gives -5). Anything else throws
// std::invalid_argument with a message that names the text.
int parse_number(std::string_view text);

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A largest file size as typed: a number of bytes, or of thousands with "k" and of millions with
// "M" ("300000", "300k", "1.5M"), blanks around it ignored, a fraction of a byte truncated. Sizes
// below 1 byte or above MAX_FILE_SIZE, signs, exponents and anything else throw
// std::invalid_argument with a message that names the text.
uint64_t parse_file_size(std::string_view text);
inline constexpr uint64_t MAX_FILE_SIZE = 1'000'000'000'000;

// A resolution in dots per inch as typed: a whole number from 1 to MAX_DPI, blanks around it
// ignored and a fractional part truncated as parse_number does. Anything else throws
// std::invalid_argument with a message that names the text.
int parse_dpi(std::string_view text);
inline constexpr int MAX_DPI = 10000;

// "#RRGGBB" (any number of leading '#', either case) to its three channels. Characters after the
// sixth are ignored; a missing or non-hexadecimal pair throws std::invalid_argument.
Rgb _hex_to_rgb(std::string_view hexcolor);

// A value read once from a setting's text, or the failure of reading it, thrown again each time
// the value is asked for: a text that does not read fails only the files that use it, at the
// point where they use it, as though it were read there.
template <typename T>
class Parsed {
  public:
    Parsed() = default;
    Parsed(T value) : value_(std::move(value)) {}  // NOLINT: a value that read
    // The value `read` gives, or what it threw.
    template <typename Read>
    static Parsed of(Read&& read) {
        try {
            return Parsed(read());
        } catch (...) {
            Parsed failed;
            failed.failure_ = std::current_exception();
            return failed;
        }
    }

    bool ok() const { return !failure_; }
    const T& get() const {
        if (failure_)
            std::rethrow_exception(failure_);
        return value_;
    }

  private:
    T value_{};
    std::exception_ptr failure_;
};

// What metadata the outputs carry (see JobSettings::metadata).
enum class MetadataChoice { strip, keep, keep_no_location };

// The resize modes; `none` for a mode the program does not know, which leaves the size alone.
enum class ResizeMode { percent, fit, pad, fill, none };

// Where "fill" cuts the image it scaled to cover the exact size: the part kept lies against that
// side or corner (the centre by default), or where libvips' smartcrop finds the most to look at,
// by attention (skin, saturated colour, edges) or by entropy.
enum class FillAnchor {
    centre,
    north,
    north_east,
    east,
    south_east,
    south,
    south_west,
    west,
    north_west,
    attention,
    entropy
};

// The anchors' names as settings and the command write them, in the order above: "centre", the
// eight compass points from "north" round by "east" to "north-west", then "attention" and
// "entropy".
const std::vector<std::string_view>& fill_anchor_names();
// The anchor of that name; nothing for another text.
std::optional<FillAnchor> fill_anchor_named(std::string_view name);

// The mode a chosen preset of exact sizes sets: "fill" stays "fill", any other becomes "pad".
std::string mode_after_preset(std::string_view mode);

// The mode and the sizes it may use, each number read once; only the mode's own are asked for.
struct ResizeSettings {
    ResizeMode mode = ResizeMode::percent;
    Parsed<int> percent;
    Parsed<int> max_width;
    Parsed<int> max_height;
    Parsed<int> exact_width;
    Parsed<int> exact_height;
    bool no_enlarge = false;
    Parsed<FillAnchor> anchor;  // asked for in "fill" mode only
};

// One more output of each source ("also write"): its size, in the modes and numbers of the main
// output, its format as the main output names one ("webp", "keep") and the suffix that tells it
// apart. Every other setting (quality, background, metadata, enlarging...) is the main output's.
struct ExtraOutput {
    ResizeSettings resize;
    std::string out_format;
    std::string suffix;
};
inline constexpr size_t MAX_EXTRA_OUTPUTS = 4;

// An extra output from its text, "size:format:suffix": the size "percent:N", "fit:WxH" or
// "pad:WxH" or "fill:WxH" (numbers of at least 1), then the format, then the suffix, which is the
// rest of the text. Its resize starts from `base`, the main output's, keeping every value but the
// mode and its numbers. Throws InvalidSetting (bad_extra_output) for a text that does not read.
ExtraOutput parse_extra_output(std::string_view text, const ResizeSettings& base = {});
// The text parse_extra_output reads: "percent" takes `first` alone, the other modes both numbers.
std::string extra_output_text(std::string_view mode, std::string_view first,
                              std::string_view second, std::string_view format,
                              std::string_view suffix);
// The extra outputs of a snapshot: at most MAX_EXTRA_OUTPUTS, each text read, every suffix
// (blanks around it ignored, case folded) unlike the main output's `suffix` and each other's, so
// that the outputs of one source never share a name. Throws InvalidSetting otherwise.
std::vector<ExtraOutput> read_extra_outputs(const std::vector<std::string>& texts,
                                            const std::string& suffix, const ResizeSettings& base);

// Every setting as it stood at one moment, each text read once: what one file is converted by.
struct SettingsSnapshot {
    ResizeSettings resize;
    std::string out_format;
    int quality = 85;
    Parsed<Rgb> background;
    std::string suffix;
    bool overwrite = false;
    bool keep_dates = false;
    Parsed<MetadataChoice> metadata;
    bool recursive = false;
    bool has_max_file_size = false;
    Parsed<uint64_t> max_file_size;
    // Empty for none (see read_extra_outputs).
    Parsed<std::vector<ExtraOutput>> extra_outputs;
    bool never_larger = false;
    bool has_dpi = false;
    Parsed<int> dpi;
};

// The values that steer the conversion of each file. The window writes them on the UI thread while
// a run goes on: each file starts from a snapshot, a copy of every field taken under the one lock,
// so a change applies to every file started after it and one file never mixes two states. No lock
// is held across a file. Numeric fields keep the text their control holds; a file reads them once,
// in its parsed snapshot, and a field the mode does not use may hold anything.
class JobSettings {
  public:
    JobSettings() = default;
    // A copy of every field as they stand at one moment.
    JobSettings(const JobSettings& other);
    JobSettings& operator=(const JobSettings&) = delete;

    // What a file is converted by, read once when the file starts.
    JobSettings snapshot() const { return *this; }
    // The same snapshot with every text read (see Parsed).
    SettingsSnapshot parsed() const;

    std::string mode() const;
    int percent() const;
    int max_width() const;
    int max_height() const;
    int exact_width() const;
    int exact_height() const;
    std::string out_format() const;
    int quality() const;
    std::string bg_color() const;
    std::string suffix() const;
    bool overwrite() const;
    // Opt-in, off by default: a percentage above 100 and a canvas larger than the image then keep
    // the image at its size.
    bool no_enlarge() const;
    // Opt-in, off by default: each output gets its source's modification and access times.
    bool keep_dates() const;
    // What metadata the outputs carry: "strip" (the default: the colour profile only), "keep"
    // (EXIF, XMP, IPTC and the colour profile) or "keep-no-location" (keep, less where it was
    // taken).
    std::string metadata() const;
    // Opt-in, off by default: the run also takes the images in every subfolder of the source,
    // mirroring its folders in the destination. Read when a run starts.
    bool recursive() const;
    // Opt-in, off by default: the largest size of each output whose format takes a quality, met by
    // lowering the quality per file. Empty text is off; otherwise read by parse_file_size, only
    // where it applies, so a format it does not apply to never fails on it.
    bool has_max_file_size() const;
    uint64_t max_file_size() const;
    std::string max_file_size_text() const;
    // Opt-in, none by default: up to four more outputs of each source, each a text as
    // parse_extra_output reads it, decoded once with the main output.
    std::vector<std::string> extra_outputs() const;
    // Where "fill" mode cuts: one of fill_anchor_names(), "centre" by default; another text fails
    // the files converted in that mode.
    std::string anchor() const;
    // Opt-in, off by default: an output that would have more bytes than its source, and is the
    // same kind of file at the same pixel size, is its source's bytes instead (see FilePlan).
    bool never_larger() const;
    // Opt-in, empty by default: the resolution written into each output whose format holds one,
    // in dots per inch. Empty text writes what the pixels carried; otherwise read by parse_dpi
    // once per file, so a text that does not read fails the files only.
    bool has_dpi() const;
    int dpi() const;
    std::string dpi_text() const;

    std::string percent_text() const;
    std::string max_width_text() const;
    std::string max_height_text() const;
    std::string exact_width_text() const;
    std::string exact_height_text() const;

    void set_mode(std::string value);
    void set_percent(std::string text);
    void set_max_width(std::string text);
    void set_max_height(std::string text);
    void set_exact_width(std::string text);
    void set_exact_height(std::string text);
    void set_out_format(std::string value);
    void set_quality(int value);
    void set_bg_color(std::string value);
    void set_suffix(std::string value);
    void set_overwrite(bool value);
    void set_no_enlarge(bool value);
    void set_keep_dates(bool value);
    void set_metadata(std::string value);
    void set_recursive(bool value);
    void set_max_file_size(std::string text);
    void set_extra_outputs(std::vector<std::string> texts);
    void set_anchor(std::string value);
    void set_never_larger(bool value);
    void set_dpi(std::string text);

    // Every field as its control holds it: what a worker process is handed to convert by the
    // settings of this moment.
    struct Fields {
        std::string mode = "percent";
        std::string percent = "50";
        std::string max_width = "1920";
        std::string max_height = "1080";
        std::string exact_width = "1080";
        std::string exact_height = "1080";
        std::string out_format = "jpg";
        int quality = 85;
        std::string bg_color = "#FFFFFF";
        std::string suffix;
        bool overwrite = false;
        bool no_enlarge = false;
        bool keep_dates = false;
        std::string metadata = "strip";
        bool recursive = false;
        std::string max_file_size;
        std::vector<std::string> extra_outputs;
        std::string anchor = "centre";
        bool never_larger = false;
        std::string dpi;
    };

    Fields fields() const;
    void set_fields(Fields fields);

  private:
    std::string get(std::string Fields::*field) const;
    void set(std::string Fields::*field, std::string value);
    bool get(bool Fields::*field) const;
    void set(bool Fields::*field, bool value);

    mutable std::mutex mutex_;
    Fields fields_;
};

}  // namespace tolvane
