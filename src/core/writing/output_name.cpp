#include "output_name.h"

#include "core/formats.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tolvane {
namespace {

// GLib's blanks (Unicode spaces, tab, line and paragraph breaks) and the two it leaves out that
// other toolkits trim too: the vertical tab and the next-line control.
bool is_blank(gunichar c) {
    return g_unichar_isspace(c) || c == 0x0B || c == 0x85;
}

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace

NameParts split_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') > dot)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return text;
}

std::string trim_blanks(const std::string& text) {
    size_t first = std::string::npos, end = 0;
    for (size_t at = 0; at < text.size();) {
        const gunichar c = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
        const bool valid = c != gunichar(-1) && c != gunichar(-2);
        // A byte that starts no valid character is kept, and is not a blank.
        const size_t length =
            valid ? size_t(g_utf8_next_char(text.data() + at) - (text.data() + at)) : 1;
        if (!valid || !is_blank(c)) {
            if (first == std::string::npos)
                first = at;
            end = at + length;
        }
        at += length;
    }
    return first == std::string::npos ? "" : text.substr(first, end - first);
}

std::string fold_case(const std::string& name) {
    if (!g_utf8_validate(name.data(), gssize(name.size()), nullptr))
        return ascii_lower(name);
    // Composed and decomposed accents name the same file on some systems, so both fold alike.
    const GText decomposed(g_utf8_normalize(name.data(), gssize(name.size()), G_NORMALIZE_NFD));
    if (!decomposed)
        return ascii_lower(name);
    const GText folded(g_utf8_casefold(decomposed.get(), -1));
    return folded.get();
}

namespace {

// The extension, and the format that takes it, found once.
struct Target {
    std::string extension;
    const ImageFormat* format = nullptr;
};

Target target_of(const std::string& source_extension, const std::string& out_format) {
    if (out_format != "keep") {
        if (const ImageFormat* format = format_named(out_format))
            return {std::string(format->output_extension()), format};
        std::string extension = "." + out_format;
        const ImageFormat* format = format_for_extension(extension);
        return {std::move(extension), format};
    }
    std::string ext = ascii_lower(source_extension);
    const ImageFormat* format = format_for_extension(ext);
    // An extension no format takes stays as it is, and the write then fails on it.
    return format ? Target{std::string(format->output_extension()), format}
                  : Target{std::move(ext), nullptr};
}

}  // namespace

OutputName output_name(const std::string& source_name, const std::string& suffix,
                       const std::string& out_format) {
    const NameParts parts = split_name(source_name);
    Target target = target_of(parts.extension, out_format);
    return {parts.base + trim_blanks(suffix) + target.extension, std::move(target.extension),
            target.format};
}

FailureError no_format_for(const std::string& extension) {
    if (extension.empty())
        return FailureError(FailureKind::no_output_extension);
    return FailureError(FailureKind::no_output_format, {{"extension", extension}});
}

bool usable_suffix(const std::string& suffix) {
    const std::string trimmed = trim_blanks(suffix);
    return trimmed.find_first_of("/\\") == std::string::npos && trimmed != "." && trimmed != "..";
}

std::string output_collision_key(const std::string& source_name) {
    const size_t slash = source_name.rfind('/');
    const size_t file = slash == std::string::npos ? 0 : slash + 1;
    return fold_case(source_name.substr(0, file) + split_name(source_name.substr(file)).base);
}

}  // namespace tolvane
