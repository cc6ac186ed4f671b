#include "batch_options.h"

#include "core/formats.h"

#include <algorithm>
#include <stdexcept>

namespace tolvane {

namespace {

// {extensions}, {formats} and {quality_formats} come from the table of formats.
constexpr std::string_view USAGE_TEXT =
    "Usage: tolvane-batch [options] SRC [DST]\n"
    "Converts every image directly inside SRC ({extensions}) into DST\n"
    "(default: SRC/resized).\n"
    "\n"
    "  --mode percent|fit|pad|none  how to resize (default percent)\n"
    "  --percent N                  scale for percent mode (default 50)\n"
    "  --max WxH                    box for fit mode, never enlarging (default 1920x1080)\n"
    "  --exact WxH                  size for pad mode (default 1080x1080)\n"
    "  --format {formats}   output format (default jpg)\n"
    "  --quality N                  {quality_formats} quality, 10 to 100 (default 85)\n"
    "  --background \"#RRGGBB\"       padding and flattening colour (default #FFFFFF)\n"
    "  --suffix TEXT                added to each output name before the extension\n"
    "  --overwrite                  replace existing outputs instead of skipping them\n"
    "  --jobs N                     files converted at once (default: one per core)\n"
    "  --threads N                  worker threads per image (default: 1 when several files\n"
    "                               convert at once, else one per core)\n"
    "  --help                       show this help\n"
    "\n"
    "Exit status: 0 when every file was written or skipped, 1 when any file failed,\n"
    "2 for a bad usage, a bad source folder or no images.\n";

std::pair<std::string, std::string> split_size(const std::string& option, const std::string& text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        throw std::invalid_argument(option + " expects WIDTHxHEIGHT, got \"" + text + "\"");
    }
    std::string width = text.substr(0, x), height = text.substr(x + 1);
    parse_number(width);
    parse_number(height);
    return {width, height};
}

void require_one_of(const std::string& option, const std::string& value,
                    const std::vector<std::string_view>& allowed) {
    for (std::string_view a : allowed) {
        if (value == a)
            return;
    }
    throw std::invalid_argument("unknown value \"" + value + "\" for " + option);
}

// The output choices of the table of formats, and "keep".
std::vector<std::string_view> format_values() {
    std::vector<std::string_view> values;
    for (const ImageFormat* format : output_choices())
        values.push_back(format->name);
    values.push_back("keep");
    return values;
}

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

void replace(std::string& text, std::string_view placeholder, const std::string& value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

std::string batch_usage() {
    std::vector<std::string_view> quality_formats;
    for (const ImageFormat* format : output_choices()) {
        if (format->takes_quality)
            quality_formats.push_back(format->title);
    }
    std::string text(USAGE_TEXT);
    // Padded so that the option descriptions stay in one column.
    std::string formats = joined(format_values(), "|", "|");
    formats.resize(std::max<size_t>(formats.size(), 17), ' ');
    replace(text, "{extensions}", joined(accepted_extensions(), " ", " "));
    replace(text, "{formats}", formats);
    replace(text, "{quality_formats}", joined(quality_formats, ", ", " and "));
    return text;
}

BatchOptions parse_batch_options(const std::vector<std::string>& args, JobSettings& settings) {
    BatchOptions result;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool has_value = false;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            has_value = true;
        }
        const auto next = [&]() -> std::string {
            if (has_value)
                return value;
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--" && !has_value) {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
            break;
        }
        if (arg == "--help" || arg == "-h") {
            result.help = true;
        } else if (arg == "--mode") {
            const std::string mode = next();
            require_one_of(arg, mode, {"percent", "fit", "pad", "none"});
            settings.set_mode(mode);
        } else if (arg == "--percent") {
            const std::string percent = next();
            parse_number(percent);
            settings.set_percent(percent);
        } else if (arg == "--max") {
            const auto [w, h] = split_size(arg, next());
            settings.set_max_width(w);
            settings.set_max_height(h);
        } else if (arg == "--exact") {
            const auto [w, h] = split_size(arg, next());
            settings.set_exact_width(w);
            settings.set_exact_height(h);
        } else if (arg == "--format") {
            const std::string format = next();
            require_one_of(arg, format, format_values());
            settings.set_out_format(format);
        } else if (arg == "--quality") {
            const int quality = parse_number(next());
            if (quality < 10 || quality > 100) {
                throw std::invalid_argument("--quality must be between 10 and 100");
            }
            settings.set_quality(quality);
        } else if (arg == "--background") {
            const std::string colour = next();
            if (colour.size() != 7 || colour[0] != '#') {
                throw std::invalid_argument("--background expects #RRGGBB, got \"" + colour + "\"");
            }
            _hex_to_rgb(colour);
            settings.set_bg_color(colour);
        } else if (arg == "--suffix") {
            settings.set_suffix(next());
        } else if (arg == "--jobs") {
            result.jobs = parse_number(next());
            if (result.jobs < 1)
                throw std::invalid_argument("--jobs must be at least 1");
        } else if (arg == "--threads") {
            result.threads = parse_number(next());
            if (result.threads < 1)
                throw std::invalid_argument("--threads must be at least 1");
        } else if (arg == "--overwrite") {
            settings.set_overwrite(true);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw std::invalid_argument("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (result.help)
        return result;
    if (positional.empty() || positional.size() > 2) {
        throw std::invalid_argument("expected SRC [DST]");
    }
    result.src = positional[0];
    if (positional.size() == 2)
        result.dst = positional[1];
    return result;
}

}  // namespace tolvane
