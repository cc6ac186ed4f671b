#pragma once

// What every decoder of the table is opened with.

#include "core/formats/opened_source.h"

#include <vips/vips8>

namespace tolvane {

// One sequential pass, failing on a file cut short instead of filling it with grey.
vips::VOption* load_options();

// The open file as a libvips source of ours, reading through its own handle on the file at
// offsets of its own: it outlives `file` for as long as the image needs it, and every opening (a
// second one reduces while decoding) starts from the top. Only for decoders that read their
// source: one that wants the whole file at once would have libvips read all of it into memory
// unbounded (read_whole_file is counted in the decoder's memory instead).
vips::VSource source_of(const OpenedSource& file);

// The whole file read through our open file into one buffer, for decoders that want all of it at
// once (WebP, GIF). Never a mapping: a mapped file cut short by another process while it is
// decoded kills the whole process with SIGBUS, where a buffer just holds what was read. The
// caller counts the file's size in its decoder's memory and unrefs the blob; a file that shrank
// while it was read comes short, and its decoder reports the damage.
VipsBlob* read_whole_file(const OpenedSource& file);

// The same buffer as a libvips source, which keeps it for as long as the image needs it.
vips::VSource source_in_memory(const OpenedSource& file);

}  // namespace tolvane
