// Destinations that hold less than a Linux file system: no permission bits (FAT through FUSE),
// no dates (MTP-like mounts). An output is its pixels; the attributes go where they can.
#include "core/writing/output_placement.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// What the replaced calls answer: this error.
int g_refusal = 0;

int refuse_mode(std::intptr_t, unsigned) {
    return g_refusal;
}

int refuse_times(std::intptr_t, const platform::FileDates&) {
    return g_refusal;
}

struct AttributeCallsReplaced {
    AttributeCallsReplaced(SetModeCall mode, SetTimesCall times) {
        _replace_attribute_calls(mode, times);
    }
    ~AttributeCallsReplaced() { _replace_attribute_calls(nullptr, nullptr); }
};

class RestrictedDestination : public ConversionTest {
  protected:
    void SetUp() override {
        gradient(40, 30).pngsave((src / "a.png").string().c_str());
        settings.set_keep_dates(true);
        settings.set_overwrite(true);
    }
};

// Every refusal that means "this file system has none" still gives an output; any other answer is a
// failure of the write that leaves nothing behind.
TEST_F(RestrictedDestination, PermissionBitsAndDatesAreGivenWhereTheFileSystemHoldsThem) {
    const struct {
        bool mode;  // else the dates
        int error;
        const char* failure;  // nullptr: written all the same
    } cases[] = {
        {true, ENOSYS, nullptr},  {true, EOPNOTSUPP, nullptr},
        {true, EPERM, nullptr},   {true, EIO, "cannot write "},
        {false, ENOSYS, nullptr}, {false, EOPNOTSUPP, nullptr},
        {false, EPERM, nullptr},  {false, EROFS, "cannot set the dates of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? "mode " : "dates ") + std::strerror(c.error));
        fs::remove_all(dst.path());
        fs::create_directory(dst.path());
        g_refusal = c.error;
        const AttributeCallsReplaced replaced(c.mode ? refuse_mode : nullptr,
                                              c.mode ? nullptr : refuse_times);
        if (!c.failure) {
            EXPECT_EQ(convert("a.png"), Outcome::ok);
            EXPECT_EQ(output("a.jpg").width(), 20);
            continue;
        }
        const std::string failure = failure_of("a.png");
        EXPECT_EQ(failure, c.failure + (dst / "a.jpg").string() + ": " + std::strerror(c.error));
        EXPECT_EQ(listing(dst.path()), "");
    }
}

// A replaced link gives its mode to nothing: the new file is the process's, whatever the link
// pointed to.
TEST_F(RestrictedDestination, AReplacedLinkLendsItsTargetsModeToNothing) {
    const TempDir elsewhere;
    write_file(elsewhere / "target.jpg", "theirs");
    fs::permissions(elsewhere / "target.jpg", fs::perms::owner_all | fs::perms::others_all);
    fs::create_symlink(elsewhere / "target.jpg", dst / "a.jpg");
    EXPECT_EQ(convert("a.png"), Outcome::ok);
    struct stat placed {};
    ASSERT_EQ(::lstat((dst / "a.jpg").c_str(), &placed), 0);
    EXPECT_TRUE(S_ISREG(placed.st_mode));
    EXPECT_EQ(placed.st_mode & 0777, 0666u & ~process_umask());
    EXPECT_EQ(read_file(elsewhere / "target.jpg"), "theirs");
}

// A FAT image mounted through FUSE, where fchmod answers ENOSYS; unmounted however the test ends.
class FatMount {
  public:
    FatMount() {
        const fs::path image = folder_ / "fat.img";
        fs::create_directory(mount_);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
            return;
        }
        const auto run = [](const std::string& command) {
            return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
        };
        if (!run("command -v fusefat") || !run("command -v mkfs.fat")) {
            reason_ = "fusefat or mkfs.fat is not installed (scripts/install-deps.sh)";
            return;
        }
        if (!run("truncate -s 8M '" + image.string() + "'") ||
            !run("mkfs.fat '" + image.string() + "'")) {
            reason_ = "mkfs.fat could not make a FAT image";
            return;
        }
        if (!run("fusefat -o rw+ '" + image.string() + "' '" + mount_.string() + "'")) {
            reason_ = "fusefat could not mount the image (no permission to mount here?)";
            return;
        }
        mounted_ = true;
    }
    ~FatMount() {
        if (mounted_)
            std::system(("fusermount -u '" + mount_.string() + "' >/dev/null 2>&1").c_str());
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    // Empty when mounted.
    const std::string& reason() const { return reason_; }
    const fs::path& path() const { return mount_; }

    // A file of the mount, decoded from a copy off it. libvips 8.18 maps a JPEG it opens by name
    // and closes the file at once; fusefat then answers the mapping with zeros.
    vips::VImage load_copy(const std::string& name) const {
        const fs::path copy = folder_ / name;
        fs::copy_file(mount_ / name, copy, fs::copy_options::overwrite_existing);
        return load(copy);
    }

  private:
    TempDir folder_;
    fs::path mount_ = folder_ / "mnt";
    bool mounted_ = false;
    std::string reason_;
};

TEST_F(RestrictedDestination, WritesOntoAFatFileSystemThroughFuse) {
    const FatMount fat;
    if (!fat.reason().empty())
        GTEST_SKIP() << fat.reason();
    // What the mount answers, so that the test proves what it claims.
    {
        const fs::path probe = fat.path() / "probe";
        write_file(probe, "x");
        const int fd = ::open(probe.string().c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::fchmod(fd, 0644), 0);
        ::close(fd);
        fs::remove(probe);
    }
    gradient(40, 30).jpegsave((src / "b.jpg").string().c_str());
    // Written, then skipped, then replaced.
    const struct {
        bool overwrite;
        Outcome outcome;
    } passes[] = {{false, Outcome::ok}, {false, Outcome::skipped}, {true, Outcome::ok}};
    for (const auto& pass : passes) {
        settings.set_overwrite(pass.overwrite);
        for (const char* name : {"a.png", "b.jpg"}) {
            EXPECT_EQ(_process_one(settings, src.str(), fat.path().string(), name), pass.outcome)
                << name;
        }
        EXPECT_EQ(listing(fat.path()), "a.jpg\nb.jpg\n");
        EXPECT_EQ(fat.load_copy("a.jpg").width(), 20);
        EXPECT_EQ(fat.load_copy("b.jpg").width(), 20);
    }
}

}  // namespace
}  // namespace tolvane
