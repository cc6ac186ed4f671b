#pragma once

namespace tolvane::platform {

enum class VectorCode {
    absent,     // the image library was built without orc
    in_turns,   // orc compiles and frees one call at a time
    unguarded,  // orc is there, but its calls could not be made to take turns
};

// Makes the image library's vectorising compiler (orc) compile and free its code one call at a
// time, across every thread, where it is loaded. orc 0.4.33 takes its own lock to allocate
// compiled code but frees it without one, so two lanes building or releasing resampling pipelines
// at the same moment corrupted the heap.
VectorCode take_turns_compiling_vector_code();

}  // namespace tolvane::platform
