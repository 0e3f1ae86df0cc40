# The Kai face measured as the Linux edition's renderer (SDL2_ttf on FreeType) sets it, at the
# game's cell heights (resources/text_metrics.cpp): what the browser edition lays its lines out
# by, made the same way for the web build and for the Linux test that holds the layout against
# SDL2_ttf itself. The tool always runs on the build machine, with its SDL2_ttf.
include(${CMAKE_CURRENT_LIST_DIR}/host_tool.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/font_subset.cmake)

# Makes `output`, an include file of the measures.
function(warrens_text_metrics output)
    set(sources ${PROJECT_SOURCE_DIR}/platform/web/text_layout.cpp
                ${PROJECT_SOURCE_DIR}/platform/linux/font_fit.cpp)
    if(CMAKE_CROSSCOMPILING)
        # The build machine's own libraries, whatever the cross toolchain tells pkg-config.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH
                    --unset=PKG_CONFIG_SYSROOT_DIR pkg-config --cflags --libs SDL2_ttf freetype2
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        warrens_host_tool(warrens_text_metrics ${PROJECT_SOURCE_DIR}/resources/text_metrics.cpp
                          ${sources} -I${PROJECT_SOURCE_DIR} ${flags})
    else()
        pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
        warrens_host_tool(warrens_text_metrics ${PROJECT_SOURCE_DIR}/resources/text_metrics.cpp
                          ${sources})
        target_include_directories(warrens_text_metrics PRIVATE ${PROJECT_SOURCE_DIR})
        target_link_libraries(warrens_text_metrics PRIVATE PkgConfig::SDL2_TTF PkgConfig::FREETYPE)
    endif()
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${warrens_text_metrics_COMMAND} ${WARRENS_KAI_COLLECTION}
                ${PROJECT_SOURCE_DIR}/shell/texts.cpp ${output} 13 16 26 30 60
        DEPENDS ${warrens_text_metrics_DEPENDS} ${PROJECT_SOURCE_DIR}/shell/texts.cpp
                ${WARRENS_KAI_COLLECTION}
        COMMENT "Measuring the Kai face as the desktop renders it"
        VERBATIM)
endfunction()
