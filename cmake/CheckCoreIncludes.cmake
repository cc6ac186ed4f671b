# Fails when a file of the core includes a header of a stage above its own, or of a sibling stage:
#   cmake -DCORE=<folder of the core> -P CheckCoreIncludes.cmake
# The stages, lowest first; a file may include its own stage and the stages below it. The build's
# libraries name the same order, but static libraries only fail to link at the very end, if at
# all, so this is what keeps the arrows pointing down.
set(STAGE_LEVELS
    text_rules 0
    byte_sizes 0
    control_escapes 0
    failure 1
    job_settings 2
    run_report 2
    formats 3
    reading 4
    rendering 4
    writing 4
    run 5
    image_conversion 6
    preview 7
    batch_run 7
    batch_run_workers 8
    run_estimate 8)

if(NOT CORE OR NOT IS_DIRECTORY "${CORE}")
    message(FATAL_ERROR "CORE must name the core's folder")
endif()

# The stage of a path relative to the core: its folder, or for the files at the top their name.
function(stage_of relative out)
    string(FIND "${relative}" "/" slash)
    if(slash GREATER -1)
        string(SUBSTRING "${relative}" 0 ${slash} stage)
    else()
        get_filename_component(stage "${relative}" NAME_WE)
    endif()
    set(${out} "${stage}" PARENT_SCOPE)
endfunction()

function(level_of stage out)
    list(FIND STAGE_LEVELS "${stage}" at)
    if(at EQUAL -1)
        set(${out} "" PARENT_SCOPE)
    else()
        math(EXPR next "${at} + 1")
        list(GET STAGE_LEVELS ${next} level)
        set(${out} "${level}" PARENT_SCOPE)
    endif()
endfunction()

get_filename_component(CORE "${CORE}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${CORE}" "${CORE}/*.h" "${CORE}/*.cpp")
set(problems "")
foreach(file IN LISTS files)
    stage_of("${file}" stage)
    level_of("${stage}" level)
    if(level STREQUAL "")
        list(APPEND problems "${file}: not in any stage (${stage})")
        continue()
    endif()
    file(STRINGS "${CORE}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE ".*\"core/([^\"]+)\".*" "\\1" header "${line}")
        stage_of("${header}" target)
        level_of("${target}" target_level)
        if(target_level STREQUAL "")
            list(APPEND problems "${file}: includes core/${header}, which is in no stage")
        elseif(NOT target STREQUAL stage AND NOT target_level LESS level)
            list(APPEND problems "${file} (${stage}) includes core/${header} (${target})")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes that climb:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files of the core include only their own stage and those below")
