/*
 * Turns the texts a user types for a conversion job into checked numbers, colours, modes and
 * sizes, and keeps those texts behind a mutex. Setters store text unchecked; the parsing happens
 * on reading, in the numeric getters or in parsed(), which copies the fields once under the lock
 * and builds a snapshot from that copy. Parsers report bad text by throwing InvalidSetting with
 * the text as typed. Extra outputs are read last, since they start from the resize settings
 * already filled in and their suffixes are compared with the main one.
 */
#include "job_settings.h"

#include "core/failure.h"
#include "core/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tolvane {
namespace {

// Plain range comparison: the answer does not depend on the locale, and a negative char is simply
// not a digit, where std::isdigit would have undefined behaviour.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with an optional fraction (or a fraction alone), and an
// optional exponent. Checked by hand because from_chars also takes "inf", "nan" and hex forms.
bool is_decimal_number(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t int_digits = 0;
    while (i < s.size() && is_digit(s[i]))
        ++i, ++int_digits;
    size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++frac_digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, while "", "+" and "."
    // stop here.
    if (int_digits + frac_digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i]))
            ++i, ++exp_digits;
        // An exponent mark needs digits after it: "1e" and "1e+" are refused. below_one relies on
        // this when it looks at the first character of the exponent.
        if (exp_digits == 0)
            return false;
    }
    // Anything left over, such as the "px" of "10px", makes the whole text not a number.
    return i == s.size();
}

// Whether a decimal number, as is_decimal_number takes it, is below 1 in magnitude, from its
// digits alone.
bool below_one(std::string_view s) {
    // front() needs a non-empty text, which holds because parse_number calls this only after
    // is_decimal_number has accepted the text.
    if (s.front() == '+' || s.front() == '-')
        s.remove_prefix(1);
    const size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    // Beyond a billion, only the exponent's sign matters.
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-')
            digits.remove_prefix(1);
        // Clamping at every digit keeps the next multiplication by ten within a long long, however
        // many digits the exponent has.
        for (char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    // A mantissa of zeros alone is zero whatever its exponent, so it counts as below 1.
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return true;
    // The power of ten of the first significant digit.
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    // "250" has its first significant digit at 0 and its point at 3, giving 2; "0.004" has them at
    // 4 and 1, giving -3. The sum with the exponent is negative exactly when the number is below
    // 1: "0.004e2" gives -1, "0.004e3" gives 0.
    const long long lead = first < point ? static_cast<long long>(point - first) - 1
                                         : -static_cast<long long>(first - point);
    return lead + exponent < 0;
}

// Whole bytes out of digits and a fraction scaled by a power of ten, without rounding through a
// double: "1.5" in millions is exactly 1,500,000.
uint64_t scaled(std::string_view whole, std::string_view fraction, uint64_t unit) {
    // Nothing here guards against overflow: the caller passes digits only, and at most 13 of them
    // in the whole part. Thirteen nines times a million is just under 10^19, which still fits in
    // 64 bits.
    uint64_t value = 0;
    for (char c : whole)
        value = value * 10 + uint64_t(c - '0');
    value *= unit;
    uint64_t place = unit;
    for (char c : fraction) {
        // The place shrinks by ten per fraction digit, and digits worth less than one byte are
        // dropped: in thousands, "1.2345" gives 1,234. With a unit of 1 the first division already
        // gives 0, so the fraction adds nothing.
        place /= 10;
        if (place == 0)
            break;
        value += uint64_t(c - '0') * place;
    }
    return value;
}

// Returns the value of a hex digit in either case, or -1 for any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads a decimal number and cuts it toward zero: "12.9" gives 12 and "-0.9" gives 0. Blanks
// around it are ignored, but a failure carries the text as it was passed in. The sole range check
// is that of int, so zero and negative numbers come through and callers must set their own limits.
int parse_number(std::string_view text) {
    const std::string_view s = trim_ascii_blanks(text);
    const auto fail = [&](FailureKind kind) -> int {
        throw InvalidSetting(kind, std::string(text));
    };
    if (!is_decimal_number(s))
        return fail(FailureKind::not_a_number);
    // from_chars rejects a leading '+'.
    const std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    double value = 0;
    // On an out-of-range result from_chars leaves value alone, so the error code has to be
    // examined before value is used. "1e-400" is turned into 0 below, while "1e400" keeps its
    // error and is refused.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range && below_one(digits)) {
        // Too small for a double, which from_chars reports as it does a value too large; it
        // truncates to 0 all the same.
        value = 0;
        ec = std::errc();
    }
    const double truncated = std::trunc(value);
    // The bounds are compared as doubles before the cast, because converting a double that does
    // not fit in an int is undefined behaviour.
    if (ec != std::errc() || end != digits.data() + digits.size() ||
        truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max()) {
        return fail(FailureKind::number_out_of_range);
    }
    return static_cast<int>(truncated);
}

// Takes digits with an optional fraction and an optional k, K or M, in decimal units: "1.5M" is
// 1,500,000 bytes and ".5k" is 500. A sign or an exponent is refused, and so is a lower-case "m".
// The result lies between 1 and MAX_FILE_SIZE.
uint64_t parse_file_size(std::string_view text) {
    std::string_view s = trim_ascii_blanks(text);
    const auto fail = [&]() -> uint64_t {
        throw InvalidSetting(FailureKind::not_a_file_size, std::string(text));
    };
    uint64_t unit = 1;
    if (!s.empty() && (s.back() == 'k' || s.back() == 'K' || s.back() == 'M')) {
        unit = s.back() == 'M' ? 1'000'000 : 1'000;
        s = trim_ascii_blanks(s.substr(0, s.size() - 1));
    }
    // Without a point, the whole text is the integer part and the fraction is empty.
    const size_t point = std::min(s.find('.'), s.size());
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point < s.size() ? s.substr(point + 1) : std::string_view{};
    const auto all_digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), is_digit);
    };
    // At least one digit is required overall, so an empty text, a lone unit or a lone "." fails
    // here.
    if (whole.size() + fraction.size() == 0 || !all_digits(whole) || !all_digits(fraction))
        return fail();
    // Anything longer is far beyond the largest size in every unit.
    const std::string_view significant =
        whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    // Counted after leading zeros are removed, so "0000000000000005" is still 5. This must come
    // before scaled, whose arithmetic depends on the limit.
    if (significant.size() > 13)
        return fail();
    const uint64_t bytes = scaled(significant, fraction, unit);
    // The lower bound also catches sizes that were cut down to nothing: "0.9" without a unit comes
    // out as 0 bytes and is refused.
    if (bytes < 1 || bytes > MAX_FILE_SIZE)
        return fail();
    return bytes;
}

// Accepts what parse_number accepts, so "72.9" gives 72, then demands 1 to MAX_DPI. Bad syntax and
// a bad range are both reported as not_a_dpi, with the text as passed in.
int parse_dpi(std::string_view text) {
    int dpi = 0;
    try {
        dpi = parse_number(text);
    } catch (const std::invalid_argument&) {
        throw InvalidSetting(FailureKind::not_a_dpi, std::string(text));
    }
    if (dpi < 1 || dpi > MAX_DPI)
        throw InvalidSetting(FailureKind::not_a_dpi, std::string(text));
    return dpi;
}

// Reads three pairs of hex digits after any number of leading "#". "#1a2B3c" gives 26, 43, 60. The
// short form is not expanded: "fff" splits into "ff", "f" and nothing, and the missing third pair
// makes it invalid.
Rgb _hex_to_rgb(std::string_view hexcolor) {
    std::string_view rest = hexcolor;
    while (!rest.empty() && rest.front() == '#')
        rest.remove_prefix(1);
    int channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const size_t at = static_cast<size_t>(i) * 2;
        const std::string_view pair = at < rest.size() ? rest.substr(at, 2) : std::string_view{};
        // A missing pair starts at -1 so that it fails the check below, just as a bad digit does.
        // A pair cut to one digit counts as that digit alone: "f" is 15.
        int value = pair.empty() ? -1 : 0;
        for (char c : pair) {
            const int digit = hex_digit(c);
            if (digit < 0) {
                value = -1;
                break;
            }
            value = value * 16 + digit;
        }
        if (value < 0) {
            throw InvalidSetting(FailureKind::invalid_colour, std::string(hexcolor));
        }
        channels[i] = value;
    }
    return {channels[0], channels[1], channels[2]};
}

// The position of a name is its FillAnchor value, as fill_anchor_named casts the index. Reordering
// or inserting names here requires the same change in the enumeration.
const std::vector<std::string_view>& fill_anchor_names() {
    static const std::vector<std::string_view> names = {
        "centre",     "north", "north-east", "east",      "south-east", "south",
        "south-west", "west",  "north-west", "attention", "entropy"};
    return names;
}

// The match is exact, including case, and an unknown name gives nullopt rather than an exception;
// anchor_of turns that into one.
std::optional<FillAnchor> fill_anchor_named(std::string_view name) {
    const auto& names = fill_anchor_names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<FillAnchor>(i);
    }
    return std::nullopt;
}

// "fill" is kept and every other mode becomes "pad".
std::string mode_after_preset(std::string_view mode) {
    return mode == "fill" ? "fill" : "pad";
}

// Written by hand because a mutex cannot be copied: the new object gets its own, and only the
// source is locked while its fields are copied.
JobSettings::JobSettings(const JobSettings& other) {
    std::lock_guard lock(other.mutex_);
    fields_ = other.fields_;
}

namespace {

// Throws for a word it does not know, so a misspelt choice is not silently replaced by another
// one.
MetadataChoice metadata_choice(const std::string& metadata) {
    if (metadata == "strip")
        return MetadataChoice::strip;
    if (metadata == "keep")
        return MetadataChoice::keep;
    if (metadata == "keep-no-location")
        return MetadataChoice::keep_no_location;
    throw std::runtime_error("unknown metadata choice \"" + metadata + "\"");
}

// Unlike the metadata and anchor words, an unknown mode is no error here: it gives
// ResizeMode::none.
ResizeMode resize_mode(const std::string& mode) {
    if (mode == "percent")
        return ResizeMode::percent;
    if (mode == "fit")
        return ResizeMode::fit;
    if (mode == "pad")
        return ResizeMode::pad;
    if (mode == "fill")
        return ResizeMode::fill;
    return ResizeMode::none;
}

FillAnchor anchor_of(const std::string& anchor) {
    if (const std::optional<FillAnchor> known = fill_anchor_named(anchor))
        return *known;
    throw std::runtime_error("unknown anchor \"" + anchor + "\"");
}

Parsed<int> number_of(const std::string& text) {
    return Parsed<int>::of([&] { return parse_number(text); });
}

}  // namespace

namespace {

// A number of an extra output's size: a whole number of at least 1.
Parsed<int> size_number(std::string_view number, std::string_view text) {
    int value = 0;
    try {
        value = parse_number(number);
    } catch (const std::invalid_argument&) {
        // Zero stands for an unreadable number, so it meets the same check as a number below 1.
        // The failure then carries the whole entry rather than just this piece.
        value = 0;
    }
    if (value < 1)
        throw InvalidSetting(FailureKind::bad_extra_output, std::string(text));
    return value;
}

}  // namespace

// Reads an entry such as "fit:800x600:webp:-small". The result starts as a copy of the base resize
// settings, then the entry's mode and numbers replace theirs, so the remaining settings are
// inherited from the main output.
ExtraOutput parse_extra_output(std::string_view text, const ResizeSettings& base) {
    const auto fail = [&] {
        return InvalidSetting(FailureKind::bad_extra_output, std::string(text));
    };
    // mode:numbers:format:suffix, the suffix taking the rest (it may hold a colon).
    std::string_view fields[3];
    std::string_view rest = text;
    // Three colons are required, even when the suffix after the last one is empty. Further colons
    // stay in the suffix: "percent:50:png:a:b" has the suffix "a:b".
    for (auto& field : fields) {
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            throw fail();
        field = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }
    const std::string mode(trim_ascii_blanks(fields[0]));
    const std::string_view numbers = fields[1];
    ExtraOutput output;
    output.resize = base;
    // Each mode an extra output takes, its numbers where the main output keeps them: a mode added
    // to the main output gets its line here.
    if (mode == "percent") {
        output.resize.mode = ResizeMode::percent;
        output.resize.percent = size_number(numbers, text);
    } else if (mode == "fit" || mode == "pad" || mode == "fill") {
        // Splits at the first x. In "800x600x2" the second part is "600x2", which is not a number
        // and is refused; blanks around the x do no harm, as parse_number trims them.
        const size_t x = numbers.find_first_of("xX");
        if (x == std::string_view::npos)
            throw fail();
        const Parsed<int> width = size_number(numbers.substr(0, x), text);
        const Parsed<int> height = size_number(numbers.substr(x + 1), text);
        if (mode == "fit") {
            output.resize.mode = ResizeMode::fit;
            output.resize.max_width = width;
            output.resize.max_height = height;
        } else {
            // Fill cuts at the main output's anchor.
            output.resize.mode = mode == "pad" ? ResizeMode::pad : ResizeMode::fill;
            output.resize.exact_width = width;
            output.resize.exact_height = height;
        }
    } else {
        throw fail();
    }
    output.out_format = std::string(trim_ascii_blanks(fields[2]));
    if (output.out_format.empty())
        throw fail();
    output.suffix = std::string(rest);
    return output;
}

// Builds the text that parse_extra_output reads, joining the parts without checking them. For
// "percent" the second number is left out: 50 with "png" and "-half" gives "percent:50:png:-half".
std::string extra_output_text(std::string_view mode, std::string_view first,
                              std::string_view second, std::string_view format,
                              std::string_view suffix) {
    std::string numbers(first);
    if (mode != "percent")
        numbers += "x" + std::string(second);
    return std::string(mode) + ":" + numbers + ":" + std::string(format) + ":" +
           std::string(suffix);
}

// Results keep the order of the texts, and the first bad entry or repeated suffix ends the reading
// with an exception.
std::vector<ExtraOutput> read_extra_outputs(const std::vector<std::string>& texts,
                                            const std::string& suffix, const ResizeSettings& base) {
    if (texts.size() > MAX_EXTRA_OUTPUTS)
        throw FailureError(FailureKind::too_many_extra_outputs,
                           {{"max", std::to_string(MAX_EXTRA_OUTPUTS)}});
    std::vector<ExtraOutput> outputs;
    // Names meet ignoring case wherever the destination folds it, so suffixes do too.
    std::vector<std::string> taken{fold_case(trim_blanks(suffix))};
    for (const std::string& text : texts) {
        outputs.push_back(parse_extra_output(text, base));
        const std::string key = fold_case(trim_blanks(outputs.back().suffix));
        if (std::find(taken.begin(), taken.end(), key) != taken.end())
            throw InvalidSetting(FailureKind::extra_output_suffix_taken,
                                 std::string(trim_blanks(outputs.back().suffix)));
        taken.push_back(key);
    }
    return outputs;
}

// The lock is held just for the copy, so parsing does not hold up other threads and every value
// comes from the same moment, which a series of single getters cannot promise.
SettingsSnapshot JobSettings::parsed() const {
    Fields fields;
    {
        std::lock_guard lock(mutex_);
        fields = fields_;
    }
    SettingsSnapshot read;
    read.resize.mode = resize_mode(fields.mode);
    read.resize.percent = number_of(fields.percent);
    read.resize.max_width = number_of(fields.max_width);
    read.resize.max_height = number_of(fields.max_height);
    read.resize.exact_width = number_of(fields.exact_width);
    read.resize.exact_height = number_of(fields.exact_height);
    read.resize.no_enlarge = fields.no_enlarge;
    read.resize.anchor = Parsed<FillAnchor>::of([&] { return anchor_of(fields.anchor); });
    read.out_format = fields.out_format;
    read.quality = fields.quality;
    read.background = Parsed<Rgb>::of([&] { return _hex_to_rgb(fields.bg_color); });
    read.suffix = fields.suffix;
    read.overwrite = fields.overwrite;
    read.keep_dates = fields.keep_dates;
    read.metadata = Parsed<MetadataChoice>::of([&] { return metadata_choice(fields.metadata); });
    read.recursive = fields.recursive;
    // Blank text means that no limit was set, and is told apart here because parse_file_size would
    // refuse it. The dpi below follows the same rule.
    read.has_max_file_size = !trim_ascii_blanks(fields.max_file_size).empty();
    // Asked for only where a largest size is given.
    if (read.has_max_file_size) {
        read.max_file_size =
            Parsed<uint64_t>::of([&] { return parse_file_size(fields.max_file_size); });
    }
    // Must stay after the resize fields are filled in: read.resize is the base from which each
    // extra output is copied.
    read.extra_outputs = Parsed<std::vector<ExtraOutput>>::of(
        [&] { return read_extra_outputs(fields.extra_outputs, fields.suffix, read.resize); });
    read.never_larger = fields.never_larger;
    read.has_dpi = !trim_ascii_blanks(fields.dpi).empty();
    if (read.has_dpi)
        read.dpi = Parsed<int>::of([&] { return parse_dpi(fields.dpi); });
    return read;
}

// Returns a copy of all the fields taken under one lock, so they belong together.
JobSettings::Fields JobSettings::fields() const {
    std::lock_guard lock(mutex_);
    return fields_;
}

// Replaces every field at once. A caller that edits a copy from fields() and hands it back also
// overwrites whatever was set in between.
void JobSettings::set_fields(Fields fields) {
    std::lock_guard lock(mutex_);
    fields_ = std::move(fields);
}

// The text getters go through here, naming their field by a member pointer, so the locking is
// written once. The text is returned by value, since a reference would be used after the lock is
// released.
std::string JobSettings::get(std::string Fields::*field) const {
    std::lock_guard lock(mutex_);
    return fields_.*field;
}

void JobSettings::set(std::string Fields::*field, std::string value) {
    std::lock_guard lock(mutex_);
    fields_.*field = std::move(value);
}

std::string JobSettings::mode() const {
    return get(&Fields::mode);
}
// Parsed anew at each call, so this and the four size getters below throw InvalidSetting when the
// stored text is not a number. The _text getters return the same fields without parsing.
int JobSettings::percent() const {
    return parse_number(get(&Fields::percent));
}
int JobSettings::max_width() const {
    return parse_number(get(&Fields::max_width));
}
int JobSettings::max_height() const {
    return parse_number(get(&Fields::max_height));
}
int JobSettings::exact_width() const {
    return parse_number(get(&Fields::exact_width));
}
int JobSettings::exact_height() const {
    return parse_number(get(&Fields::exact_height));
}
std::string JobSettings::out_format() const {
    return get(&Fields::out_format);
}
std::string JobSettings::bg_color() const {
    return get(&Fields::bg_color);
}
std::string JobSettings::suffix() const {
    return get(&Fields::suffix);
}

// Locks by itself because the shared get() handles text and bool fields only.
int JobSettings::quality() const {
    std::lock_guard lock(mutex_);
    return fields_.quality;
}

bool JobSettings::get(bool Fields::*field) const {
    std::lock_guard lock(mutex_);
    return fields_.*field;
}

void JobSettings::set(bool Fields::*field, bool value) {
    std::lock_guard lock(mutex_);
    fields_.*field = value;
}

bool JobSettings::overwrite() const {
    return get(&Fields::overwrite);
}
bool JobSettings::no_enlarge() const {
    return get(&Fields::no_enlarge);
}
bool JobSettings::keep_dates() const {
    return get(&Fields::keep_dates);
}
bool JobSettings::recursive() const {
    return get(&Fields::recursive);
}
bool JobSettings::has_max_file_size() const {
    return !trim_ascii_blanks(get(&Fields::max_file_size)).empty();
}
// Throws when the text is blank, so ask has_max_file_size() first. The two calls lock separately;
// parsed() answers both from one copy.
uint64_t JobSettings::max_file_size() const {
    return parse_file_size(get(&Fields::max_file_size));
}
std::string JobSettings::max_file_size_text() const {
    return get(&Fields::max_file_size);
}
std::vector<std::string> JobSettings::extra_outputs() const {
    std::lock_guard lock(mutex_);
    return fields_.extra_outputs;
}
// Entries are stored as given; their syntax, number and suffixes are checked when parsed() reads
// them.
void JobSettings::set_extra_outputs(std::vector<std::string> texts) {
    std::lock_guard lock(mutex_);
    fields_.extra_outputs = std::move(texts);
}
bool JobSettings::never_larger() const {
    return get(&Fields::never_larger);
}
bool JobSettings::has_dpi() const {
    return !trim_ascii_blanks(get(&Fields::dpi)).empty();
}
// Blank text is refused here as well, which has_dpi() tells beforehand.
int JobSettings::dpi() const {
    return parse_dpi(get(&Fields::dpi));
}
std::string JobSettings::dpi_text() const {
    return get(&Fields::dpi);
}
std::string JobSettings::metadata() const {
    return get(&Fields::metadata);
}
std::string JobSettings::anchor() const {
    return get(&Fields::anchor);
}

std::string JobSettings::percent_text() const {
    return get(&Fields::percent);
}
std::string JobSettings::max_width_text() const {
    return get(&Fields::max_width);
}
std::string JobSettings::max_height_text() const {
    return get(&Fields::max_height);
}
std::string JobSettings::exact_width_text() const {
    return get(&Fields::exact_width);
}
std::string JobSettings::exact_height_text() const {
    return get(&Fields::exact_height);
}

void JobSettings::set_mode(std::string value) {
    set(&Fields::mode, std::move(value));
}
// Takes text rather than a number, so half-typed or wrong input can be stored and returned
// unchanged by percent_text(). The size, file size and dpi setters work alike.
void JobSettings::set_percent(std::string text) {
    set(&Fields::percent, std::move(text));
}
void JobSettings::set_max_width(std::string text) {
    set(&Fields::max_width, std::move(text));
}
void JobSettings::set_max_height(std::string text) {
    set(&Fields::max_height, std::move(text));
}
void JobSettings::set_exact_width(std::string text) {
    set(&Fields::exact_width, std::move(text));
}
void JobSettings::set_exact_height(std::string text) {
    set(&Fields::exact_height, std::move(text));
}
void JobSettings::set_out_format(std::string value) {
    set(&Fields::out_format, std::move(value));
}
void JobSettings::set_bg_color(std::string value) {
    set(&Fields::bg_color, std::move(value));
}
void JobSettings::set_suffix(std::string value) {
    set(&Fields::suffix, std::move(value));
}

// The value is stored without a range check.
void JobSettings::set_quality(int value) {
    std::lock_guard lock(mutex_);
    fields_.quality = value;
}

void JobSettings::set_overwrite(bool value) {
    set(&Fields::overwrite, value);
}
void JobSettings::set_no_enlarge(bool value) {
    set(&Fields::no_enlarge, value);
}
void JobSettings::set_keep_dates(bool value) {
    set(&Fields::keep_dates, value);
}
void JobSettings::set_recursive(bool value) {
    set(&Fields::recursive, value);
}
void JobSettings::set_max_file_size(std::string text) {
    set(&Fields::max_file_size, std::move(text));
}
void JobSettings::set_never_larger(bool value) {
    set(&Fields::never_larger, value);
}
void JobSettings::set_dpi(std::string text) {
    set(&Fields::dpi, std::move(text));
}
void JobSettings::set_metadata(std::string value) {
    set(&Fields::metadata, std::move(value));
}
// An unknown name is accepted here and refused by anchor_of when the settings are parsed.
void JobSettings::set_anchor(std::string value) {
    set(&Fields::anchor, std::move(value));
}

}  // namespace tolvane
