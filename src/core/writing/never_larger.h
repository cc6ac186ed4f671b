#pragma once

#include "core/formats.h"
#include "core/formats/opened_source.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvane {

// "Never larger than the source", for one output: an output with more bytes than its source is
// replaced, before it is placed, by the source's own bytes where that gives the same kind of file
// (see may_copy); otherwise it stays as encoded and is told as larger.
struct NeverLarger {
    // The source as it was opened for the conversion: its bytes are read from that open file,
    // never from its name, which may lead to another file by now.
    const OpenedSource* source = nullptr;
    // The copy stands for the output: the same format and extension at the same pixel size, and
    // metadata kept whole, since the source's bytes carry all of it.
    bool may_copy = false;
    // The source's size as its format's decoder opens it, which a copy must open at.
    int stored_width = 0;
    int stored_height = 0;

    // Set once the output, larger than its source, stayed as encoded.
    bool larger = false;
};

// Applies the rule to `file`, written in `format` and `written` bytes long, not yet placed: when
// it is larger than the source and may be copied, rewrites it with the source's bytes, checked to
// open at the source's size; when it may not, marks it larger. `path` stands for the output in
// messages. Throws when the source reads short of the size it was opened at.
void apply_never_larger(NeverLarger& rule, const std::string& file, uint64_t written,
                        const ImageFormat& format, const std::filesystem::path& path);

// The size of the file written by the name its placement gave.
uint64_t written_size(const std::string& file, const std::filesystem::path& path);

}  // namespace tolvane
