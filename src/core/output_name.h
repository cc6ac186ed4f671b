#pragma once

#include <string>

namespace tolvane {

struct NameParts {
    std::string base;
    std::string extension;  // from the last '.', empty when the only dots lead the name
};

NameParts split_name(const std::string& name);

// The output file for one source: its name in the destination, and the extension that chooses
// the encoder (empty when the source name has none and the format is kept).
struct OutputName {
    std::string file;
    std::string extension;
};

// The one place an output name is formed: base + suffix (blanks around it removed) + the target
// extension, which is ".jpg", ".webp" or ".png" for those formats and, for "keep", the source's
// own in lower case with ".jpeg" written ".jpg".
OutputName output_name(const std::string& source_name, const std::string& suffix,
                       const std::string& out_format);

// Sources whose outputs could share a name under one suffix and any format have the same key: their
// base, ignoring case.
std::string output_collision_key(const std::string& source_name);

std::string trim_blanks(const std::string& text);

std::string ascii_lower(std::string text);

}  // namespace tolvane
