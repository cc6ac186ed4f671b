// The libvips that runs is the one the program was compiled against: the headers of one libvips
// beside the library of another (two npm packages of different versions, or the platform's headers
// beside the package's library) need not agree on a single layout. Which GLib runs, the checks of
// a build against the npm libvips ask the dynamic loader (cmake/CheckOneGlib.cmake).
#include "core/run/vips_runtime.h"
#include "platform/vector_code_turns.h"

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

// Lanes build and release pipelines side by side only because orc, where libvips uses it, compiles
// and frees its code one call at a time: the program's own two functions must be the ones libvips
// reaches (a build that stopped exporting them, or linked orc in statically, would not be).
TEST(Libraries, OrcCompilesAndFreesInTurnsWhereItRuns) {
    ensure_vips_started();
    EXPECT_NE(platform::take_turns_compiling_vector_code(), platform::VectorCode::unguarded);
}

}  // namespace
}  // namespace tolvane
