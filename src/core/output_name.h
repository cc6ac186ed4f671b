#pragma once

#include <string>

namespace tolvane {

struct NameParts {
    std::string base;
    std::string extension;  // from the last '.', empty when the only dots lead the name
};

NameParts split_name(const std::string& name);

// ".jpg", ".webp", ".png" for those formats; for "keep", the source extension in lower case with
// ".jpeg" written ".jpg".
std::string target_extension(const std::string& source_extension, const std::string& out_format);

// base + suffix (blanks around it removed) + target extension.
std::string output_file_name(const std::string& name, const std::string& suffix,
                             const std::string& out_format);

std::string trim_blanks(const std::string& text);

std::string ascii_lower(std::string text);

}  // namespace tolvane
