/*
 * Forms output names from a source name, a suffix and a chosen format, and finds the format that
 * will encode them. `output_name` splits the source name, resolves the target extension and joins
 * the parts; the collision key uses the same split, so both agree on what the base is.
 */
#include "output_name.h"

#include "core/formats.h"
#include "core/text_rules.h"

namespace tolvane {

NameParts split_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    // ".profile" has its last dot at 0 and its first other character at 1, so it is all base;
    // "a.b.jpg" splits into "a.b" and ".jpg".
    if (dot == std::string::npos || name.find_first_not_of('.') > dot)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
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
    // Braces evaluate left to right, so the name is joined before the extension is moved away.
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
    // Only what follows the last slash is split: in "v1.2/scan" the folder's dot must not cut the
    // key to "v1".
    const size_t file = slash == std::string::npos ? 0 : slash + 1;
    return fold_case(source_name.substr(0, file) + split_name(source_name.substr(file)).base);
}

}  // namespace tolvane
