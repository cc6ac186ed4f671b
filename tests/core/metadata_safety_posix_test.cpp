// A disk that fills while kept metadata is written, as a POSIX system's file size limit makes one:
// the output being replaced stays whole.
#include "core/image_conversion.h"

#include "fixtures.h"
#include "metadata_hostile_samples.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// One fixture type for the suite, whose tests lie in more than one file.
using MetadataSafety = ConversionTest;

// Writes beyond `bytes` fail (EFBIG) while it lives, as on a disk that has filled.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

TEST_F(MetadataSafety, AFullDiskLeavesTheOutputBeingReplacedWhole) {
    // The pixels encode small; the metadata makes the file far larger.
    const std::string packet =
        xmp_packet("<dc:description>" + std::string(600 * 1024, 'a') + "</dc:description>");
    for (const char* format : {"png", "jpg", "webp"}) {
        SCOPED_TRACE(format);
        const std::string name = std::string("photo.") + format;
        write_file(src / name, png_with_xmp(gradient(32, 16), packet));
        const std::string previous = "the previous output, to be left as it is";
        write_file(dst / name, previous);
        settings.set_metadata("keep");
        settings.set_overwrite(true);
        settings.set_out_format(format);
        std::string failure;
        {
            const FileSizeLimit full(200 * 1024);
            try {
                convert(name);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (format == std::string("png")) {
            EXPECT_EQ(failure.rfind("cannot write the metadata", 0), 0u) << failure;
        }
        EXPECT_EQ(read_file(dst / name), previous);
        for (const std::string& left : dst.names())
            EXPECT_EQ(left.rfind("photo.", 0), 0u) << left;
    }
}

}  // namespace
}  // namespace tolvane
