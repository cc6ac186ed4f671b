#pragma once

#include "core/failure.h"

#include <string>

namespace tolvane {

struct ImageFormat;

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
    const ImageFormat* format = nullptr;  // the row that takes the extension; null for none
};

// The one place an output name is formed: base + suffix (blanks around it removed) + the target
// extension, the output extension of the chosen format (".jpg", ".webp", ".png") or, for "keep",
// that of the source's format by its extension in lower case (".jpeg" gives ".jpg"), or the
// source extension in lower case when no format takes it.
OutputName output_name(const std::string& source_name, const std::string& suffix,
                       const std::string& out_format);

// The failure of writing an output whose extension no format takes (or that has none).
FailureError no_format_for(const std::string& extension);

// Whether the suffix leaves an output in the folder its name is formed for: a folder separator
// ("/", and "\", which the Windows port will read as one) would send every output elsewhere, and
// "." and ".." (blanks around them aside, as output_name ignores them) are folder names of their
// own, refused so that a suffix never reads as a step of a path.
bool usable_suffix(const std::string& suffix);

// Sources whose outputs could share a name under one suffix and any format have the same key: their
// folder and base, ignoring case as fold_case does. The source name may start with the subfolders
// that lead to it ("2024/june/a.jpg").
std::string output_collision_key(const std::string& source_name);

}  // namespace tolvane
