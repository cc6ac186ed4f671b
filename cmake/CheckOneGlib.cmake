# Fails when a program built against the npm libvips would load a GLib or a libvips other than the
# one inside that package, or could not find the package's library without help:
#   cmake -DPREFIX=<the npm libvips prefix> -DPROGRAMS=<program:program...> -P CheckOneGlib.cmake
# Two GLibs in one process keep two type systems and two sets of log handlers; the dynamic loader
# says which files a program loads, so its answer is what is checked.

if(NOT PREFIX OR NOT PROGRAMS)
    message(FATAL_ERROR "PREFIX and PROGRAMS must be given")
endif()
find_program(LDD ldd REQUIRED)
file(REAL_PATH "${PREFIX}" prefix)
string(REPLACE ":" ";" PROGRAMS "${PROGRAMS}")

set(problems "")
foreach(program IN LISTS PROGRAMS)
    # Without LD_LIBRARY_PATH, as the tests run: the run path alone must find the package.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${LDD} "${program}"
                    OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(APPEND problems "\n  ${program}: ldd failed")
        continue()
    endif()
    string(REPLACE "\n" ";" lines "${loaded}")
    set(package_seen FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "not found")
            string(APPEND problems "\n  ${program}:${line}")
        elseif(line MATCHES "lib(glib|gobject|gio|gmodule|gthread)-2\\.0\\.so|libvips(-cpp)?\\.so")
            if(line MATCHES "=> ([^ ]+)")
                file(REAL_PATH "${CMAKE_MATCH_1}" library)
                cmake_path(IS_PREFIX prefix "${library}" NORMALIZE inside)
                if(inside)
                    set(package_seen TRUE)
                else()
                    string(APPEND problems "\n  ${program}: loads ${library}")
                endif()
            endif()
        endif()
    endforeach()
    if(NOT package_seen)
        string(APPEND problems "\n  ${program}: loads no library of ${prefix}")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "Not the npm package's libvips and GLib alone:${problems}")
endif()
