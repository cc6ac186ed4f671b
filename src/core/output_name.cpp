/*
 * Splits a source name at its last dot, then joins base, trimmed suffix and target extension into
 * the output name. The collision key uses the same split, so both agree on where the base ends. No
 * state is shared.
 */
#include "output_name.h"

#include <algorithm>

namespace tolvane {

NameParts split_name(const std::string& name) {
    const size_t dot = name.rfind('.');
    // With only leading dots, as in ".profile" (dot 0, first other character 1) or "...", where
    // the search gives npos, the whole name is the base.
    if (dot == std::string::npos || name.find_first_not_of('.') > dot)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        // Bytes outside A-Z pass unchanged, so UTF-8 sequences stay intact whatever the locale.
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return text;
}

std::string trim_blanks(const std::string& text) {
    const char* blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

namespace {

std::string target_extension(const std::string& source_extension, const std::string& out_format) {
    if (out_format != "keep")
        return "." + out_format;
    const std::string ext = ascii_lower(source_extension);
    return ext == ".jpeg" ? ".jpg" : ext;
}

}  // namespace

OutputName output_name(const std::string& source_name, const std::string& suffix,
                       const std::string& out_format) {
    const NameParts parts = split_name(source_name);
    std::string extension = target_extension(parts.extension, out_format);
    // Braced initialisers run left to right, so the extension is read before it is moved from.
    return {parts.base + trim_blanks(suffix) + extension, std::move(extension)};
}

std::string output_collision_key(const std::string& source_name) {
    // "A.png" and "a.jpg" both give "a".
    return ascii_lower(split_name(source_name).base);
}

}  // namespace tolvane
