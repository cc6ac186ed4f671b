/*
 * Matches the first bytes of an opened file against the known formats, lets the matched format
 * derive its pixel traits from them, and separately has that format's own reader fill in a header.
 */
#include "identification.h"

#include "core/failure.h"

#include <stdexcept>

namespace tolvane {

SourceInfo identify_source(const std::string& path) {
    return identify_source(SourceFile(path));
}

SourceInfo identify_source(const SourceFile& file) {
    const Bytes head = file.read(0, 32);
    SourceInfo info;
    info.format = format_of_content(head);
    if (!info.format) {
        if (head.empty())
            throw FailureError(FailureKind::empty_file);
        const SourceTitles titles = source_titles();
        throw FailureError(FailureKind::not_an_image,
                           {{"formats", titles.but_last}, {"last", titles.last}});
    }
    // The cast assigns only the base part, so the format already set in info survives.
    if (info.format->traits)
        static_cast<SourceTraits&>(info) = info.format->traits(head, file.reader());
    return info;
}

SourceHeader read_source_header(const SourceFile& file, const ImageFormat& format) {
    SourceHeader header;
    header.format = &format;
    header.file_size = file.size();
    if (format.read_header)
        format.read_header(file, header);
    return header;
}

}  // namespace tolvane
