# A build-time tool that runs on the build machine: an ordinary target in a native build, made
# only when a rule runs it; in a cross build made with the build machine's own compiler, so that
# it runs there directly instead of under an emulator.
#   warrens_host_tool(<name> <source> [<more source>.cpp...] [<flag>...])
# sets <name>_COMMAND (what to run) and <name>_DEPENDS (what a rule using it depends on). The
# flags (include directories, link flags) count in a cross build only: in a native build the
# caller gives the target <name> what it needs.
function(warrens_host_tool name source)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(moreSources)
    foreach(argument ${ARGN})
        if(argument MATCHES "\\.cpp$")
            list(APPEND moreSources ${argument})
        endif()
    endforeach()
    if(CMAKE_CROSSCOMPILING)
        find_program(WARRENS_HOST_CXX NAMES g++ c++ REQUIRED)
        set(directory ${CMAKE_CURRENT_BINARY_DIR}/host)
        set(tool ${directory}/${name})
        set(flags -std=c++20 -O2 -Wall -Wextra -Wpedantic)
        if(WARRENS_WERROR)
            list(APPEND flags -Werror)
        endif()
        # Made again when a header it includes changes, as an ordinary target would be.
        add_custom_command(
            OUTPUT ${tool}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
            COMMAND ${WARRENS_HOST_CXX} ${flags} -MD -MF ${tool}.d ${source} -o ${tool}
                    ${ARGN}
            DEPENDS ${source} ${moreSources}
            DEPFILE ${tool}.d
            COMMENT "Building ${name} for the build machine"
            VERBATIM)
        # Driven by a target of its own that every rule using the tool waits for: a rule of each
        # target that uses it would otherwise make it at once in a parallel build, one running it
        # while another writes it.
        add_custom_target(${name}_on_host DEPENDS ${tool})
        set(${name}_COMMAND ${tool} PARENT_SCOPE)
        set(${name}_DEPENDS ${tool} ${name}_on_host PARENT_SCOPE)
    else()
        add_executable(${name} EXCLUDE_FROM_ALL ${source} ${moreSources})
        set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS
            -Wall -Wextra -Wpedantic $<$<BOOL:${WARRENS_WERROR}>:-Werror> -O2)
        set_property(TARGET ${name} PROPERTY LINK_OPTIONS "")
        set(${name}_COMMAND ${name} PARENT_SCOPE)
        set(${name}_DEPENDS ${name} PARENT_SCOPE)
    endif()
endfunction()
