// A tree deeper than the longest path a POSIX system takes, made and removed one open folder at a
// time.
#include "core/batch_run.h"

#include "fixtures.h"
#include "run_recorder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// Made and removed from open folders, for trees deeper than a path can name.
int make_folder_at(int parent, const std::string& name) {
    EXPECT_EQ(::mkdirat(parent, name.c_str(), 0777), 0) << std::strerror(errno);
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void remove_tree_at(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    }
    for (const auto& child : names)
        remove_tree_at(::dirfd(dir), child);
    ::closedir(dir);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// A tree deeper than the longest path the system takes: every image in it is converted, at every
// depth, into the same depth of the destination.
TEST(DeepTrees, ImagesBeyondThePathLengthLimitAreConverted) {
    const TempDir src, dst;
    const std::string level(200, 'd');  // 30 levels: over 6,000 characters
    VipsBlob* blob = gradient(20, 10).pngsave_buffer();
    size_t size = 0;
    const auto* png = static_cast<const char*>(vips_blob_get(blob, &size));
    const std::string bytes(png, size);
    vips_area_unref(VIPS_AREA(blob));
    int fd = ::open(src.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string bottom;
    for (int depth = 0; depth < 30; ++depth) {
        const int next = make_folder_at(fd, level);
        ::close(fd);
        fd = next;
        bottom += (bottom.empty() ? "" : "/") + level;
    }
    const int file = ::openat(fd, "deep.png", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), ssize_t(size));
    ::close(file);
    ::close(fd);
    gradient(20, 10).pngsave((src / "top.png").string().c_str());

    JobSettings settings;
    settings.set_recursive(true);
    Recorder recorder;
    BatchRun run{settings, recorder.events()};
    ASSERT_EQ(run._start(src.str(), dst.str()).check, StartCheck::started);
    recorder.wait();
    EXPECT_EQ(recorder.report.errors, std::vector<std::string>{});
    EXPECT_EQ(recorder.report.ok, 2);
    EXPECT_EQ(names_of(recorder), (std::set<std::string>{"top.png", bottom + "/deep.png"}));
    // The output at the bottom of the destination, reached one folder at a time.
    fd = ::open(dst.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; depth < 30 && fd >= 0; ++depth) {
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    struct stat st {};
    EXPECT_EQ(::fstatat(fd, "deep.jpg", &st, 0), 0);
    EXPECT_GT(st.st_size, 0);
    ::close(fd);
    for (const TempDir* dir : {&src, &dst}) {
        const int top = ::open(dir->str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        remove_tree_at(top, level);
        ::close(top);
    }
}

}  // namespace
}  // namespace tolvane
