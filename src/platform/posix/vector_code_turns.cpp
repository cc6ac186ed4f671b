#include "platform/vector_code_turns.h"

#include <dlfcn.h>

#include <mutex>

// libvips calls orc_program_compile and orc_program_free through the dynamic linker, which finds
// a program's own definitions before those of the libraries it loads: the two below stand in
// front of orc's, and call orc's under one lock. Only those two calls take turns; the rest of a
// pipeline's build and release, and all of its pixel work, runs side by side. The lock is
// recursive in case orc reaches one of them from inside the other.

namespace {

using Compile = int (*)(void* program);
using Free = void (*)(void* program);

std::recursive_mutex g_vector_code;

template <typename Function>
Function orc_own(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Compile orc_compile() {
    static const Compile compile = orc_own<Compile>("orc_program_compile");
    return compile;
}

Free orc_free() {
    static const Free free = orc_own<Free>("orc_program_free");
    return free;
}

}  // namespace

extern "C" {

// Declared here as orc's headers declare them, with the program left opaque: an int-sized result
// (OrcCompileResult) and a pointer.
int orc_program_compile(void* program);
void orc_program_free(void* program);

int orc_program_compile(void* program) {
    const std::lock_guard turn(g_vector_code);
    return orc_compile()(program);
}

void orc_program_free(void* program) {
    const std::lock_guard turn(g_vector_code);
    orc_free()(program);
}

}  // extern "C"

namespace tolvane::platform {

VectorCode take_turns_compiling_vector_code() {
    if (orc_compile() == nullptr || orc_free() == nullptr)
        return VectorCode::absent;
    // Ours are the ones the library reaches only when the program comes first in the search
    // (not, say, where orc was linked into the library itself).
    const bool first =
        dlsym(RTLD_DEFAULT, "orc_program_compile") ==
            reinterpret_cast<void*>(&orc_program_compile) &&
        dlsym(RTLD_DEFAULT, "orc_program_free") == reinterpret_cast<void*>(&orc_program_free);
    return first ? VectorCode::in_turns : VectorCode::unguarded;
}

}  // namespace tolvane::platform
