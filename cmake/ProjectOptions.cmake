# Warnings and sanitizers for every target of the project. Third-party headers come in through
# imported targets, whose include folders CMake marks as system folders, so their warnings stay quiet.

option(TOLVANE_WERROR "Treat compiler warnings as errors" OFF)
option(TOLVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOLVANE_TSAN "Build with ThreadSanitizer" OFF)
option(TOLVANE_FUZZ "Build the libFuzzer targets of fuzz/ (clang), with ASan and UBSan" OFF)

if(TOLVANE_TSAN AND (TOLVANE_SANITIZE OR TOLVANE_FUZZ))
    # The two runtimes claim the same shadow memory; a program can carry only one of them.
    message(FATAL_ERROR "TOLVANE_TSAN cannot be combined with TOLVANE_SANITIZE or TOLVANE_FUZZ")
endif()
if(TOLVANE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLVANE_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
endif()

add_library(tolvane_options INTERFACE)
target_compile_features(tolvane_options INTERFACE cxx_std_20)
target_compile_options(tolvane_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${TOLVANE_WERROR}>:-Werror>)

if(TOLVANE_SANITIZE OR TOLVANE_FUZZ)
    # Applied to everything (GoogleTest included) so that no object mixes instrumented and
    # uninstrumented containers.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TOLVANE_TSAN)
    # Everything is instrumented for the same reason as above; Qt, libvips and GLib stay as
    # packaged, hence the suppressions in tests/sanitizers.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(TOLVANE_FUZZ)
    # Coverage feedback for libFuzzer in every library a fuzzer links; only the fuzzers themselves
    # link its main (fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
