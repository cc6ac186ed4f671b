/*
 * Turns the command line into checked settings and run options, and builds the texts for help,
 * version and the preset list. Values meant for the conversion go straight into the caller's
 * JobSettings as they are read, while choices about the run itself come back in BatchOptions. A
 * bad value ends the parse with a std::invalid_argument whose message is ready to print. A preset
 * is applied in a second step, after parsing, because its size and mode give way to flags that the
 * parse records.
 */
#include "batch_options.h"

#include "core/control_escapes.h"
#include "core/failure.h"
#include "core/formats.h"
#include "core/writing/output_name.h"
#include "texts/texts.h"

#include <algorithm>
#include <stdexcept>

namespace tolvane {

namespace {

// A usage error, in the current language.
std::invalid_argument usage_error(std::string_view key, const TextValues& values) {
    // The text is looked up when the error is made, so the language has to be set before parsing
    // starts, as run() does.
    return std::invalid_argument(t(key, values));
}

// Gives parse_number's refusal a message naming the option. Fractions are truncated, not refused:
// "85.9" gives 85.
int number_of(const std::string& option, const std::string& text) {
    try {
        return parse_number(text);
    } catch (const std::invalid_argument&) {
        throw usage_error("batch_not_number", {{"option", option}, {"value", text}});
    }
}

// A width and a height of at least 1 pixel each.
std::pair<std::string, std::string> split_size(const std::string& option, const std::string& text) {
    // Splits at the first x of either case: "800x600" gives "800" and "600". In "800x600x2" the
    // height is "600x2", which parse_number refuses.
    const size_t x = text.find_first_of("xX");
    // Without an x, the whole text is the width and the height is empty. An empty text is no
    // number, so "800" alone ends as a bad size.
    std::string width = text.substr(0, x),
                height = x == std::string::npos ? "" : text.substr(x + 1);
    int w = 0, h = 0;
    try {
        w = parse_number(width);
        h = parse_number(height);
    } catch (const std::invalid_argument&) {
        throw usage_error("batch_bad_size", {{"option", option}, {"value", text}});
    }
    // The test is on the truncated numbers, so "0.9x600" is refused: 0.9 becomes 0.
    if (w < 1 || h < 1)
        throw usage_error("batch_size_at_least", {{"option", option}, {"value", text}});
    // The two texts are returned as typed, since the settings take text; w and h served just for
    // the checks.
    return {width, height};
}

int at_least_one(const std::string& option, const std::string& text) {
    const int n = number_of(option, text);
    if (n < 1)
        throw usage_error("batch_at_least", {{"option", option}, {"min", "1"}});
    return n;
}

// Threads are made for each: far past the cores of any machine, the system refuses them and the
// run would abort without a summary.
constexpr int MAX_THREADS = 256;

// Shared by --jobs, --threads and --processes. Since 0 is refused here, the 0 in BatchOptions that
// leaves the choice to the run can come just from omitting the option.
int thread_count(const std::string& option, const std::string& text) {
    const int n = at_least_one(option, text);
    if (n > MAX_THREADS)
        throw usage_error("batch_range",
                          {{"option", option}, {"min", "1"}, {"max", std::to_string(MAX_THREADS)}});
    return n;
}

// A whole number of at least 1, as large as the option needs (a pixel count passes 2^31).
uint64_t count_of(const std::string& option, const std::string& text) {
    // Digits alone, so signs, blanks and fractions are refused. The longest text allowed, 19
    // nines, is below 2^64 (about 1.8e19), so stoull cannot overflow; a 20th digit could.
    const bool digits = !text.empty() && text.size() <= 19 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits)
        throw usage_error("batch_not_number", {{"option", option}, {"value", text}});
    const uint64_t n = std::stoull(text);
    if (n < 1)
        throw usage_error("batch_at_least", {{"option", option}, {"min", "1"}});
    return n;
}

// The comparison is exact, case included: "Fit" is refused where "fit" is allowed.
void require_one_of(const std::string& option, const std::string& value,
                    const std::vector<std::string_view>& allowed) {
    for (std::string_view a : allowed) {
        if (value == a)
            return;
    }
    throw usage_error("batch_bad_value", {{"option", option}, {"value", value}});
}

// The output choices of the table of formats, and "keep".
std::vector<std::string_view> format_values() {
    std::vector<std::string_view> values;
    for (const ImageFormat* format : output_choices())
        values.push_back(format->name);
    values.push_back("keep");
    return values;
}

// The last gap has its own separator: three words with ", " and " and " give "A, B and C", two
// give "A and B". One word gets no separator, and no words give an empty text.
std::string joined(const std::vector<std::string_view>& words, std::string_view between,
                   std::string_view last_between) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? last_between : between;
        text += words[i];
    }
    return text;
}

}  // namespace

void apply_preset(const BatchOptions& options, const Presets& presets, JobSettings& settings) {
    if (!options.preset)
        return;
    const PresetSize* size = presets.find(*options.preset);
    if (!size)
        throw usage_error("batch_unknown_preset",
                          {{"option", "--preset"}, {"name", *options.preset}});
    // Checked before the flags are looked at, so a preset with a side of 0 is refused even when
    // --exact would replace its size.
    if (size->width < 1 || size->height < 1) {
        throw usage_error("batch_preset_too_small", {{"name", *options.preset},
                                                     {"size", std::to_string(size->width) + "x" +
                                                                  std::to_string(size->height)}});
    }
    if (!options.exact_given) {
        settings.set_exact_width(std::to_string(size->width));
        settings.set_exact_height(std::to_string(size->height));
    }
    // Independent of the size above: a preset of 800x600 with --mode fit still sets the exact size
    // to 800x600 but leaves the mode at fit.
    if (!options.mode_given)
        settings.set_mode("pad");
}

std::string preset_list(const Presets& presets) {
    std::string list;
    for (const std::string& name : preset_display_order(presets)) {
        // The names come from these same presets, so find has an entry to return and the pointer
        // is not tested.
        const PresetSize& size = *presets.find(name);
        list += std::to_string(size.width) + "\t" + std::to_string(size.height) + "\t" +
                escape_controls(name) + "\n";
    }
    return list;
}

std::string batch_usage() {
    std::vector<std::string_view> quality_formats;
    for (const ImageFormat* format : output_choices()) {
        if (format->takes_quality)
            quality_formats.push_back(format->title);
    }
    return t("batch_usage", {{"extensions", joined(accepted_extensions(), " ", " ")},
                             {"formats", joined(format_values(), "|", "|")},
                             {"quality_formats", joined(quality_formats, ", ", t("batch_and"))}});
}

std::string batch_version() {
    return std::string("tolvane-batch ") + TOLVANE_VERSION;
}

// Walks the arguments once, storing each value after its check. A later use of an option replaces
// the earlier value, except --also, which adds to a list. An error thrown midway leaves the
// settings already stored in place, so the caller should drop them, as run() does by exiting.
BatchOptions parse_batch_options(const std::vector<std::string>& args, JobSettings& settings,
                                 const OperandNames& operand_names) {
    BatchOptions result;
    std::vector<std::string> positional;
    // One operand may become several names or none, and the folder count at the end is taken after
    // this replacement.
    const auto add_operand = [&](const std::string& operand) {
        if (!operand_names) {
            positional.push_back(operand);
            return;
        }
        for (std::string& name : operand_names(operand))
            positional.push_back(std::move(name));
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool has_value = false;
        // Splits "--option=value" at the first '=', so "--suffix=a=b" has the value "a=b".
        // Operands containing '=' stay whole, as they do not start with two dashes.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            has_value = true;
        }
        // The value after '=' wins, even an empty one; otherwise the next argument is taken and i
        // moves past it, so the loop does not read it again. That argument may itself start with
        // dashes: "--suffix --x" has the value "--x".
        const auto next = [&]() -> std::string {
            if (has_value)
                return value;
            if (i + 1 >= args.size())
                throw usage_error("batch_needs_value", {{"option", arg}});
            return args[++i];
        };
        // What follows a bare "--" is an operand, which lets a folder name start with a dash.
        // "--=x" also leaves "--" in arg, but has_value sends it on to the unknown option error.
        if (arg == "--" && !has_value) {
            std::for_each(args.begin() + static_cast<long>(i) + 1, args.end(), add_operand);
            break;
        }
        if (arg == "--help" || arg == "-h") {
            result.help = true;
        } else if (arg == "--version") {
            result.version = true;
        } else if (arg == "--estimate") {
            result.estimate = true;
        } else if (arg == "--mode") {
            const std::string mode = next();
            require_one_of(arg, mode, {"percent", "fit", "pad", "none", "fill"});
            settings.set_mode(mode);
            result.mode_given = true;
        } else if (arg == "--percent") {
            const std::string percent = next();
            // Called for its check; the text itself is what gets stored.
            at_least_one(arg, percent);
            settings.set_percent(percent);
        } else if (arg == "--max") {
            const auto [w, h] = split_size(arg, next());
            settings.set_max_width(w);
            settings.set_max_height(h);
        } else if (arg == "--exact") {
            const auto [w, h] = split_size(arg, next());
            settings.set_exact_width(w);
            settings.set_exact_height(h);
            result.exact_given = true;
        } else if (arg == "--format") {
            const std::string format = next();
            require_one_of(arg, format, format_values());
            settings.set_out_format(format);
        } else if (arg == "--quality") {
            const int quality = number_of(arg, next());
            if (quality < 10 || quality > 100)
                throw usage_error("batch_range", {{"option", arg}, {"min", "10"}, {"max", "100"}});
            settings.set_quality(quality);
        } else if (arg == "--background") {
            const std::string colour = next();
            const auto bad_colour = [&] {
                return usage_error("batch_bad_colour", {{"option", arg}, {"value", colour}});
            };
            // The shape is checked here because _hex_to_rgb is more lenient: it also reads
            // "112233" without the '#' and ignores what follows the sixth digit.
            if (colour.size() != 7 || colour[0] != '#')
                throw bad_colour();
            try {
                _hex_to_rgb(colour);
            } catch (const std::invalid_argument&) {
                throw bad_colour();
            }
            settings.set_bg_color(colour);
        } else if (arg == "--suffix") {
            const std::string suffix = next();
            if (!usable_suffix(suffix))
                throw usage_error("batch_bad_suffix", {{"option", arg}, {"value", suffix}});
            settings.set_suffix(suffix);
        } else if (arg == "--jobs") {
            result.jobs = thread_count(arg, next());
        } else if (arg == "--threads") {
            result.threads = thread_count(arg, next());
        } else if (arg == "--processes") {
            result.processes = thread_count(arg, next());
        } else if (arg == "--memory-limit") {
            const uint64_t mib = count_of(arg, next());
            // The limit is 2^40 MiB; shifted left by 20 to give bytes, that is 2^60, which fits in
            // 64 bits. For example, 512 MiB becomes 536870912.
            if (mib > (uint64_t(1) << 40))
                throw usage_error("batch_range",
                                  {{"option", arg}, {"min", "1"}, {"max", "1099511627776"}});
            result.memory_limit = mib << 20;
        } else if (arg == "--max-pixels") {
            result.max_pixels = count_of(arg, next());
        } else if (arg == "--max-file-size") {
            const std::string size = next();
            try {
                // Parsed for its exception alone; the settings keep the text.
                parse_file_size(size);
            } catch (const std::invalid_argument&) {
                throw usage_error("batch_bad_file_size", {{"option", arg}, {"value", size}});
            }
            settings.set_max_file_size(size);
        } else if (arg == "--also") {
            const std::string also = next();
            // Works on a copy that is stored after the new entry passes its checks, so a refused
            // --also leaves the list as it was.
            std::vector<std::string> extras = settings.extra_outputs();
            extras.push_back(also);
            try {
                const ExtraOutput extra = parse_extra_output(also);
                // The usage errors thrown inside this try are plain std::invalid_argument, which
                // the InvalidSetting handler does not catch, so they keep their own message.
                require_one_of(arg, extra.out_format, format_values());
                if (!usable_suffix(extra.suffix))
                    throw usage_error("batch_bad_suffix",
                                      {{"option", arg}, {"value", extra.suffix}});
            } catch (const InvalidSetting& e) {
                throw usage_error("batch_bad_also",
                                  {{"option", arg},
                                   {"value", also},
                                   {"e", t(failure_key(e.failure().kind), {{"text", also}})}});
            }
            settings.set_extra_outputs(std::move(extras));
        } else if (arg == "--never-larger") {
            settings.set_never_larger(true);
        } else if (arg == "--dpi") {
            const std::string dpi = next();
            try {
                parse_dpi(dpi);
            } catch (const std::invalid_argument&) {
                throw usage_error(
                    "batch_range",
                    {{"option", arg}, {"min", "1"}, {"max", std::to_string(MAX_DPI)}});
            }
            settings.set_dpi(dpi);
        } else if (arg == "--overwrite") {
            settings.set_overwrite(true);
        } else if (arg == "--no-enlarge") {
            settings.set_no_enlarge(true);
        } else if (arg == "--keep-dates") {
            settings.set_keep_dates(true);
        } else if (arg == "--recursive") {
            settings.set_recursive(true);
        } else if (arg == "--metadata") {
            const std::string metadata = next();
            require_one_of(arg, metadata, {"strip", "keep", "keep-no-location"});
            settings.set_metadata(metadata);
        } else if (arg == "--preset") {
            // The name is checked later by apply_preset, which has the presets. Being optional, an
            // empty name still counts as given and is looked up.
            result.preset = next();
        } else if (arg == "--list-presets") {
            result.list_presets = true;
        } else if (arg == "--report") {
            result.report = next();
            // An empty path stands for no report in BatchOptions, so "--report=" has to be refused
            // here or it would be silently ignored.
            if (result.report.empty())
                throw usage_error("batch_needs_value", {{"option", arg}});
        } else if (arg == "--anchor") {
            const std::string anchor = next();
            require_one_of(arg, anchor, fill_anchor_names());
            settings.set_anchor(anchor);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as an operand.
            throw usage_error("batch_unknown_option", {{"option", arg}});
        } else {
            add_operand(arg);
        }
    }
    // These need no folders, so the checks below are skipped. The loop has still read the whole
    // line, so a bad option after --help is an error.
    if (result.help || result.version || result.list_presets)
        return result;
    if (result.estimate && !result.report.empty())
        throw usage_error("batch_report_estimate", {});
    // The extra outputs together, against the main output's suffix as finally given: one line,
    // before anything is read.
    try {
        // Called for its exceptions; the result is dropped. Both handlers turn a failure into the
        // std::invalid_argument that callers expect.
        read_extra_outputs(settings.extra_outputs(), settings.suffix(), {});
    } catch (const InvalidSetting& e) {
        throw std::invalid_argument("--also: " +
                                    t(failure_key(e.failure().kind), e.failure().values));
    } catch (const FailureError& e) {
        throw std::invalid_argument("--also: " +
                                    t(failure_key(e.failure().kind), e.failure().values));
    }
    // Counted after patterns are replaced, so one pattern matching three folders is refused, as is
    // one with no match and no other operand.
    if (positional.empty() || positional.size() > 2) {
        throw usage_error("batch_folders", {});
    }
    // The first name is the source and the second the destination; with one name, dst stays empty.
    result.src = positional[0];
    if (positional.size() == 2)
        result.dst = positional[1];
    return result;
}

}  // namespace tolvane
