#include "output_name.h"

#include "core/formats.h"
#include "core/text_rules.h"

namespace tolvane {

NameParts split_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') > dot)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

namespace {

std::string target_extension(const std::string& source_extension, const std::string& out_format) {
    if (out_format != "keep") {
        const ImageFormat* format = format_named(out_format);
        return format ? std::string(format->output_extension()) : "." + out_format;
    }
    const std::string ext = ascii_lower(source_extension);
    const ImageFormat* format = format_for_extension(ext);
    // An extension no format takes stays as it is, and the write then fails on it.
    return format ? std::string(format->output_extension()) : ext;
}

}  // namespace

OutputName output_name(const std::string& source_name, const std::string& suffix,
                       const std::string& out_format) {
    const NameParts parts = split_name(source_name);
    std::string extension = target_extension(parts.extension, out_format);
    return {parts.base + trim_blanks(suffix) + extension, std::move(extension)};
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
