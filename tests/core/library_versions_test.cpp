// The libvips that runs is the one the program was compiled against: the headers of one libvips
// beside the library of another (two npm packages of different versions, or the platform's headers
// beside the package's library) need not agree on a single layout. Which GLib runs, the checks of
// a build against the npm libvips ask the dynamic loader (cmake/CheckOneGlib.cmake).
#include "core/run/vips_runtime.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

namespace tolvane {
namespace {

TEST(Libraries, LibvipsRunsAtTheVersionOfItsHeaders) {
    ensure_vips_started();
    EXPECT_EQ(vips_version(0), VIPS_MAJOR_VERSION);
    EXPECT_EQ(vips_version(1), VIPS_MINOR_VERSION);
    EXPECT_EQ(vips_version(2), VIPS_MICRO_VERSION);
}

}  // namespace
}  // namespace tolvane
