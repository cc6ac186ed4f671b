# Cross-build for Windows x64 with Debian's MinGW-w64 (posix threads), against the dependencies
# scripts/windows/deps.sh builds into its cache; what the build runs (try_run, the discovery of
# the tests, ctest) runs under Wine through scripts/windows/wine-run.sh.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake
# scripts/windows/build.sh does that, with the options the build wants.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The cache of scripts/windows/deps.sh, where the same default as the scripts' points.
if(NOT TOLVANE_WINDOWS_DEPS)
    if(DEFINED ENV{TOLVANE_WINDOWS_DEPS} AND NOT "$ENV{TOLVANE_WINDOWS_DEPS}" STREQUAL "")
        set(TOLVANE_WINDOWS_DEPS "$ENV{TOLVANE_WINDOWS_DEPS}")
    elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(TOLVANE_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/tolvane/windows-deps")
    else()
        set(TOLVANE_WINDOWS_DEPS "$ENV{HOME}/.cache/tolvane/windows-deps")
    endif()
endif()
set(TOLVANE_WINDOWS_DEPS "${TOLVANE_WINDOWS_DEPS}" CACHE PATH "The Windows dependencies of scripts/windows/deps.sh")
# The Wine prefix the programs run in: private to this build folder, made on first use.
if(NOT TOLVANE_WINEPREFIX)
    set(TOLVANE_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
endif()
set(TOLVANE_WINEPREFIX "${TOLVANE_WINEPREFIX}" CACHE PATH "The Wine prefix the Windows programs run in")
# try_compile projects read this file again in a folder of their own: hand them the same two.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVANE_WINDOWS_DEPS TOLVANE_WINEPREFIX)

# Libraries, headers and packages from the MinGW sysroot and the cache only, never the host's;
# programs (pkg-config, the code generators) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TOLVANE_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${TOLVANE_WINDOWS_DEPS}")

# pkg-config reads the cache's files alone: libvips (with GLib inside) and Exiv2.
set(ENV{PKG_CONFIG_LIBDIR} "${TOLVANE_WINDOWS_DEPS}/vips/lib/pkgconfig:${TOLVANE_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The MinGW runtime (libstdc++, libgcc, winpthreads) and zlib linked in, so that a program needs
# only the DLLs of libvips and Exiv2 beside it. Import libraries are linked by their full paths
# (pkg_check_modules and find_library give those), which -static leaves alone.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

get_filename_component(tolvane_windows_scripts "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${tolvane_windows_scripts}/wine-run.sh;--deps;${TOLVANE_WINDOWS_DEPS};--prefix;${TOLVANE_WINEPREFIX}")
