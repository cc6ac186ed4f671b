#include "output_check.h"

#include "core/failure.h"
#include "core/formats/loading.h"
#include "core/formats/opened_source.h"
#include "core/formats/own_output.h"
#include "core/formats/whole_file.h"
#include "core/text_rules.h"
#include "platform/file_reading.h"
#include "platform/utf8_paths.h"

#include <vips/vips8>

namespace tolvane {
namespace {

// The file written, opened again by its name for reading, as the decoders take a source.
class WrittenFile : public OpenedSource {
  public:
    WrittenFile(const std::string& file, const std::filesystem::path& path) {
        std::error_code ec;
        file_ = platform::open_for_reading(platform::path_from_utf8(file), ec);
        if (ec)
            throw FailureError(FailureKind::output_does_not_open,
                               {{"e", path.string() + ": " + ec.message()}});
    }

    const platform::FileHandle& handle() const override { return file_.handle; }
    uint64_t size() const override { return file_.size; }
    Bytes read(uint64_t offset, size_t n) const override {
        // A read the system refuses leaves the decoder short, and the file fails as one that
        // does not open, in the decoder's words.
        try {
            return read_at(file_.handle, offset, n);
        } catch (const FailureError&) {
            return {};
        }
    }

  private:
    platform::OpenedFile file_;
};

// libvips' message on one line, naming the output rather than the temporary file it opened.
std::string reason_of(const vips::VError& e, const std::string& file,
                      const std::filesystem::path& path) {
    return one_line_message(with_name_replaced(e.what(), file, path.string()), path.string());
}

}  // namespace

void check_output_opens(const ImageFormat& format, const std::string& file, int width, int height,
                        const std::filesystem::path& path) {
    const WrittenFile written(file, path);
    vips::VImage opened;
    try {
        // A source format's own decoder, as a run would read the file; for a format only written,
        // its own output loader. Only the header is read: no pixel is asked for.
        opened = format.load ? format.load(written, 1) : open_own_output(format, [&] {
            return vips::VImage::new_from_source(source_of(written), "", load_options());
        });
    } catch (const vips::VError& e) {
        throw FailureError(FailureKind::output_does_not_open, {{"e", reason_of(e, file, path)}});
    }
    if (opened.width() != width || opened.height() != height) {
        throw FailureError(FailureKind::output_opens_at_other_size,
                           {{"opened_width", std::to_string(opened.width())},
                            {"opened_height", std::to_string(opened.height())},
                            {"width", std::to_string(width)},
                            {"height", std::to_string(height)}});
    }
}

}  // namespace tolvane
