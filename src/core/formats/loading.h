#pragma once

// What every decoder of the table is opened with.

#include "core/formats/opened_source.h"

#include <vips/vips8>

namespace tolvane {

// One sequential pass, failing on a file cut short instead of filling it with grey.
vips::VOption* load_options();

// The file as a libvips source that reads through its own duplicate of the descriptor, at a
// position of its own: every opening (a second one reduces while decoding) starts from the top.
// Never mapped: a decoder that wants the whole file at once gets it read into memory.
vips::VSource source_of(const OpenedSource& file);

// The whole file read through our descriptor into one buffer, for decoders that want all of it at
// once (WebP, GIF). Never a mapping: a mapped file cut short by another process while it is
// decoded kills the whole process with SIGBUS, where a buffer just holds what was read. The
// caller counts the file's size in its decoder's memory and unrefs the blob; a file that shrank
// while it was read comes short, and its decoder reports the damage.
VipsBlob* read_whole_file(const OpenedSource& file);

// The same buffer as a libvips source, which keeps it for as long as the image needs it.
vips::VSource source_in_memory(const OpenedSource& file);

}  // namespace tolvane
