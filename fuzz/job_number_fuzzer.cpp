// The number rule of the typed fields and the colour rule, against readings of their own.

#include "core/job_settings.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using tolvane::Rgb;
using tolvane::fuzz::require;

constexpr std::string_view BLANKS = " \t\n\r\f\v";

// The value of a field's text read another way: blanks trimmed, nothing but the characters of a
// decimal number, and strtod (the fuzzer stays in the C locale) consuming all of it. Overflow
// gives an infinity and underflow zero or a subnormal, as the decimal value would truncate.
std::optional<double> reference_number(std::string_view text) {
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::string s(text.substr(first, text.find_last_not_of(BLANKS) - first + 1));
    if (s.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size())
        return std::nullopt;
    return value;
}

void check_number(std::string_view text) {
    std::optional<int> got;
    std::string message;
    try {
        got = tolvane::parse_number(text);
    } catch (const std::invalid_argument& e) {
        message = e.what();
    } catch (...) {
        require(false, "parse_number throws std::invalid_argument alone");
    }
    const auto number = reference_number(text);
    const double truncated = number ? std::trunc(*number) : 0;
    if (number && truncated >= std::numeric_limits<int>::min() &&
        truncated <= std::numeric_limits<int>::max()) {
        require(got.has_value(), "a decimal number within range is accepted");
        require(*got == static_cast<int>(truncated), "the result is the number truncated");
    } else {
        require(!got.has_value(), "anything else is refused");
        const std::string quoted = "\"" + std::string(text) + "\"";
        // what() ends at the first NUL, so texts holding one cannot be compared whole.
        if (text.find('\0') == std::string_view::npos) {
            require(message.size() >= quoted.size() &&
                        message.compare(message.size() - quoted.size(), quoted.size(), quoted) == 0,
                    "the message names the text");
        }
    }
}

std::optional<Rgb> colour_of(std::string_view text) {
    try {
        return tolvane::_hex_to_rgb(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (...) {
        require(false, "_hex_to_rgb throws std::invalid_argument alone");
        return std::nullopt;
    }
}

int hex_pair(std::string_view pair) {
    const std::string digits(pair);
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, 16));
}

void check_colour(std::string_view text) {
    const auto rgb = colour_of(text);
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == '#')
        rest.remove_prefix(1);
    const auto is_hex = [](char c) {
        return std::string_view("0123456789abcdefABCDEF").find(c) != std::string_view::npos;
    };
    if (rest.size() >= 6) {
        bool six_hex = true;
        for (char c : rest.substr(0, 6))
            six_hex = six_hex && is_hex(c);
        require(rgb.has_value() == six_hex, "six hexadecimal digits after the '#' are required");
        if (rgb) {
            require(*rgb == Rgb{hex_pair(rest.substr(0, 2)), hex_pair(rest.substr(2, 2)),
                                hex_pair(rest.substr(4, 2))},
                    "the channels are the three pairs");
        }
    }
    if (rgb) {
        for (int channel : {rgb->r, rgb->g, rgb->b})
            require(channel >= 0 && channel <= 255, "channels are bytes");
        char written[8];
        std::snprintf(written, sizeof written, "#%02x%02x%02x", rgb->r, rgb->g, rgb->b);
        require(colour_of(written) == rgb, "the colour written back reads the same");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_number(text);
    check_colour(text);
    return 0;
}
