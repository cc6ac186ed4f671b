# Which libvips the programs are built against: the platform's own package (`system`), or the
# libvips of the npm package that the Windows build ships (`npm`), unpacked into a prefix holding
# `lib/` (the one shared library, with the C and C++ API of libvips and GLib inside), `include/`
# and `lib/pkgconfig/` (vips-cpp, vips, glib-2.0, gobject-2.0 and gio-2.0, all pointing into that
# library). The second lets the core's and the command's tests run on Linux against the same
# libvips as on Windows.
#
# The npm library carries a GLib of its own. Everything of ours that calls GLib must reach that
# one, never the platform's beside it: two GLibs in one process keep two type systems and two
# sets of log handlers. Qt links the platform's GLib, hence no window in such a build.

set(TOLVANE_VIPS "system" CACHE STRING "Which libvips: system (the platform's package) or npm")
set_property(CACHE TOLVANE_VIPS PROPERTY STRINGS system npm)

# By default where the fetch puts it: TOLVANE_LIBVIPS_NPM, or the user's cache folder.
if(NOT "$ENV{TOLVANE_LIBVIPS_NPM}" STREQUAL "")
    set(_npm_default "$ENV{TOLVANE_LIBVIPS_NPM}")
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_npm_default "$ENV{XDG_CACHE_HOME}/tolvane/libvips-npm-linux")
else()
    set(_npm_default "$ENV{HOME}/.cache/tolvane/libvips-npm-linux")
endif()
set(TOLVANE_VIPS_PREFIX "${_npm_default}"
    CACHE PATH "Where the npm libvips was unpacked (with TOLVANE_VIPS=npm)")

# pkg-config's answers and the libraries found from them stay in the cache: where the build folder
# was configured for another libvips, they are asked for again.
set(_vips_choice "${TOLVANE_VIPS}:${TOLVANE_VIPS_PREFIX}")
if(NOT "${TOLVANE_VIPS_CHOSEN}" STREQUAL "${_vips_choice}")
    get_cmake_property(_cached CACHE_VARIABLES)
    foreach(_variable IN LISTS _cached)
        if(_variable MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)(VIPS|GLIB|_NPM_GLIB)(_|$)")
            unset(${_variable} CACHE)
        endif()
    endforeach()
endif()
set(TOLVANE_VIPS_CHOSEN "${_vips_choice}" CACHE INTERNAL "The libvips the cache was made for")

if(TOLVANE_VIPS STREQUAL "system")
    pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp>=8.14)
    return()
endif()
if(NOT TOLVANE_VIPS STREQUAL "npm")
    message(FATAL_ERROR "TOLVANE_VIPS is '${TOLVANE_VIPS}': it must be system or npm")
endif()
if(TOLVANE_WINDOW)
    message(FATAL_ERROR "TOLVANE_VIPS=npm needs -DTOLVANE_WINDOW=OFF: Qt links the platform's "
                        "GLib, and the npm libvips brings a GLib of its own, which must not meet it")
endif()

# The prefix as a real path, for the checks of tests/CMakeLists.txt too.
file(REAL_PATH "${TOLVANE_VIPS_PREFIX}" TOLVANE_NPM_VIPS_PREFIX EXPAND_TILDE)
set(_npm_prefix "${TOLVANE_NPM_VIPS_PREFIX}")
if(NOT EXISTS "${_npm_prefix}/lib/pkgconfig/vips-cpp.pc")
    message(FATAL_ERROR "TOLVANE_VIPS=npm: no lib/pkgconfig/vips-cpp.pc under ${_npm_prefix}; "
                        "fetch the npm libvips into that prefix first, or give another with "
                        "-DTOLVANE_VIPS_PREFIX (docs/building.md)")
endif()

# Searched before the platform's folders by every pkg_check_modules of the project (GLib in the
# core and the storage too); Exiv2, which the prefix does not hold, still comes from the platform.
set(ENV{PKG_CONFIG_PATH} "${_npm_prefix}/lib/pkgconfig:$ENV{PKG_CONFIG_PATH}")
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp>=8.14)
pkg_check_modules(_NPM_GLIB REQUIRED glib-2.0 gobject-2.0)

# Both must come from the prefix: a GLib found elsewhere would be the second GLib said above.
foreach(_path IN LISTS VIPS_INCLUDE_DIRS _NPM_GLIB_INCLUDE_DIRS VIPS_LINK_LIBRARIES
                       _NPM_GLIB_LINK_LIBRARIES)
    file(REAL_PATH "${_path}" _real)
    cmake_path(IS_PREFIX _npm_prefix "${_real}" NORMALIZE _inside)
    cmake_path(GET _real FILENAME _name)
    if(NOT _inside AND _name MATCHES "(vips|glib|gobject|gio|gmodule|gthread)")
        message(FATAL_ERROR "TOLVANE_VIPS=npm: ${_path} is outside ${_npm_prefix}: the .pc "
                            "files there must describe the npm package alone")
    endif()
endforeach()

# The package's include folder also holds the headers of the libraries built into libvips (zlib,
# libjpeg, libpng, libwebp ...), hidden inside it. Our code links the platform's zlib and reads
# constants of the platform's codec headers, so only libvips' own headers come from the prefix:
# its include folder is replaced by one that holds `vips` alone.
set(_vips_only "${CMAKE_BINARY_DIR}/npm-vips/include")
file(MAKE_DIRECTORY "${_vips_only}")
file(CREATE_LINK "${_npm_prefix}/include/vips" "${_vips_only}/vips" SYMBOLIC)
set(_dirs "")
foreach(_dir IN LISTS VIPS_INCLUDE_DIRS)
    file(REAL_PATH "${_dir}" _real)
    if(_real STREQUAL "${_npm_prefix}/include")
        list(APPEND _dirs "${_vips_only}")
    else()
        list(APPEND _dirs "${_real}")
    endif()
endforeach()
list(REMOVE_DUPLICATES _dirs)
set_target_properties(PkgConfig::VIPS PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_dirs}")

message(STATUS "libvips ${VIPS_VERSION} and GLib ${_NPM_GLIB_glib-2.0_VERSION} from ${_npm_prefix}")
