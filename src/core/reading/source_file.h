#pragma once

#include "core/formats/opened_source.h"
#include "platform/file_reading.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// A source image opened once for reading; its header, its identity and its pixels all come from
// this one open file, so a file swapped after the listing cannot be read half from each. The open
// never blocks: a FIFO or a device put in place of an image would otherwise hold the run forever.
class SourceFile final : public OpenedSource {
  public:
    // Throws std::runtime_error when the file cannot be opened or is not a regular file.
    explicit SourceFile(const std::string& path);
    // The file `name` ("2024/june/b.png") of `folder`, reached one folder at a time from the
    // open parent and never through a link to a folder, whatever the length of the whole path.
    SourceFile(const std::string& folder, const std::string& name);
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const platform::FileHandle& handle() const override { return file_.handle; }
    uint64_t size() const override { return file_.size; }
    // As they were when the file was opened, before anything read it.
    const FileTimes& times() const { return file_.times; }

    // Up to n bytes from offset; fewer at the end of the file.
    Bytes read(uint64_t offset, size_t n) const override;

  private:
    explicit SourceFile(platform::OpenedFile file) : file_(std::move(file)) {}

    platform::OpenedFile file_;
};

}  // namespace tolvane
