#include "platform/vector_code_turns.h"

namespace tolvane::platform {

// The Windows build's libvips comes without orc.
VectorCode take_turns_compiling_vector_code() {
    return VectorCode::absent;
}

}  // namespace tolvane::platform
