# The tests of a cross build, run on the build machine under the toolchain's emulator (wine for
# Windows, see mingw-w64.cmake) in a prefix made afresh for each test run.

# GoogleTest from Debian's sources, built with the cross compiler: there is no package of it
# built for the target.
set(WARRENS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (package googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${WARRENS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main)
    # Its own code is not ours to hold to our warnings.
    target_compile_options(${library} PRIVATE -w)
    if(NOT TARGET GTest::${library})
        add_library(GTest::${library} ALIAS ${library})
    endif()
endforeach()
include(GoogleTest)

# The prefix, made by the first test of a run and removed with its wine server by the last;
# before it, a private X server for the windows the tests open (wine makes none without one).
set(WARRENS_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(scripts ${PROJECT_SOURCE_DIR}/scripts)
add_test(NAME wine_display_start COMMAND ${scripts}/wine-display.sh start ${WARRENS_WINE_PREFIX}.display)
add_test(NAME wine_display_stop COMMAND ${scripts}/wine-display.sh stop ${WARRENS_WINE_PREFIX}.display)
add_test(NAME wine_prefix_create COMMAND ${scripts}/wine-prefix.sh create ${WARRENS_WINE_PREFIX})
add_test(NAME wine_prefix_remove COMMAND ${scripts}/wine-prefix.sh remove ${WARRENS_WINE_PREFIX})
set_tests_properties(wine_display_start PROPERTIES FIXTURES_SETUP wine_display LABELS "unit;e2e")
set_tests_properties(wine_display_stop PROPERTIES FIXTURES_CLEANUP wine_display LABELS "unit;e2e")
set_tests_properties(wine_prefix_create wine_prefix_remove PROPERTIES
                     FIXTURES_REQUIRED wine_display LABELS "unit;e2e")
set_tests_properties(wine_prefix_create PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)

# Under the emulator each test program is one test: listing its cases at build time would need
# a prefix before there is one, and starting a process per case costs far more than in a
# native build. A failing case still shows by name in the program's output.
function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;TEST_SUFFIX;DISCOVERY_TIMEOUT"
                          "PROPERTIES;EXTRA_ARGS")
    set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
    add_test(NAME ${name} COMMAND ${target} ${arg_EXTRA_ARGS})
    if(arg_PROPERTIES)
        set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
    endif()
    warrens_cross_test(${name})
endfunction()

# What every test of the cross build needs: the prefix and the private display, and never the
# machine's own display.
function(warrens_cross_test name)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix wine_display)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 DISPLAY=unset: WAYLAND_DISPLAY=unset:)
endfunction()
